// The one Windows call of the code under the fuzzer, for its native build.
#pragma once

#define CP_ACP 0

int WideCharToMultiByte(unsigned codePage, unsigned long flags, const wchar_t* wide, int units,
                        char* bytes, int size, const char* defaultChar, int* usedDefault);
