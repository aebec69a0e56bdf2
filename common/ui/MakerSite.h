#pragma once
// The maker's web addresses and the link label. The resource script includes
// this file too, so it holds preprocessor definitions only.

// Root of the maker's web site, with its final slash.
#define QX_MAKER_SITE_ROOT "https://www.morvane.example/"
// Root of the online help, below the web site.
#define QX_MAKER_HELP_ROOT QX_MAKER_SITE_ROOT "help/sdk/"
// The text of the About page's link.
#define QX_MAKER_LINK_LABEL "www.morvane.example"
// The utm_source value of every link that a component's About page opens.
#define QX_MAKER_LINK_SOURCE "qx_component"
