// The DirectInput interfaces the library is written against, at the
// interface version it asks for.
#pragma once

#define DIRECTINPUT_VERSION 0x0700
#include <windows.h>
#include <dinput.h>

constexpr DWORD kDirectInputVersion = 0x0700;
