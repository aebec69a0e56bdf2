#pragma once
// QueryInterface of an object as its callers rely on it: each answered
// identifier gives S_OK, one new reference and the object's one identity;
// each refused one, E_NOINTERFACE and a null pointer; no out pointer, E_POINTER.

#include <unknwn.h>

#include <initializer_list>

void ExpectInterfaces(IUnknown* pObject, std::initializer_list<const IID*> answered,
                      std::initializer_list<const IID*> refused);
