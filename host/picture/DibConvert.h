#pragma once
// Pictures for people: any of the host's DIB formats as 24-bit top-down
// rows (what the image files and the contact sheet use), and scaled copies.

#include "DibImage.h"

class CDibConvert
{
public:
    // A 24-bit top-down copy of the picture.
    static HRESULT ToRgb24TopDown(const CDibImage& image, CDibImage* pCopy);
    // Nearest-pixel scaling of the whole picture into the rectangle of the target.
    static void DrawScaled(const CDibImage& image, CDibSurface& target, int left, int top, int width, int height);
};
