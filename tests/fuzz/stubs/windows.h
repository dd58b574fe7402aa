// The one Windows call of the code under the fuzzer, for its native build.
#pragma once

#define CP_ACP 0

int MultiByteToWideChar(unsigned codePage, unsigned long flags, const char* bytes, int size,
                        wchar_t* wide, int wideSize);
