/*
 * Diverts a module's message boxes to one stderr line each, answered as if OK had been pressed, so
 * no test waits for a click.
 */
#include "support/message_box_recorder.h"

#include <stdio.h>
#include <string.h>

#include "support/import_patch.h"

int WINAPI recordMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    fprintf(stderr, "[box owner=%p style=0x%x caption=%s length=%u text=%s]\n",
            static_cast<void*>(owner), style, caption, static_cast<unsigned>(strlen(text)), text);
    // Flushed so the line survives a process that ends abruptly next.
    fflush(stderr);
    return IDOK;
}

bool recordMessageBoxesOf(HMODULE module) {
    return patchImport(module, "user32.dll", "MessageBoxA",
                       reinterpret_cast<void*>(&recordMessageBox)) != nullptr;
}
