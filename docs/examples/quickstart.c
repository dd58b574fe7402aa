/* voveved quick start: set up, list every device, open the first keyboard,
 * mouse and joystick, read them for a few frames, close everything.
 * Build it with host_stand_in.c, which plays the host runtime's part (see
 * "Using voveved outside the host runtime" in quickstart.md). */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "host_stand_in.h"
#include "voveved.h"

enum { kFrames = 5 };

/* Shows a call's result; true when it failed. */
static int failed(const char* call, InputStatus status) {
    const char* name = vovevedStatusName(status);
    if (status == kInputOk) return 0;
    printf("%s -> %ld %s\n", call, (long)status, name ? name : "(a DirectInput or host result)");
    return 1;
}

/* The information queries answer kInputRefused (-1) past the last index. */
static int endOfList(const char* call, InputStatus status) {
    return status == kInputRefused ? 1 : failed(call, status) ? -1 : 0;
}

/* Input arrives through the thread's messages: a program without a window
 * of its own still lets them through. */
static void waitOneFrame(void) {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(16);
}

static void printKeysDown(const uint8_t keys[kKeyCount]) {
    int any = 0;
    for (int position = 0; position < kKeyCount; ++position) {
        if (keys[position]) {
            printf(" %s", vovevedKeyName(position));
            any = 1;
        }
    }
    fputs(any ? ";" : " none;", stdout);
}

int main(void) {
    char name[kProductNameSize]; /* not always zero-terminated: print with %.*s */
    int32_t axes, buttons, povs, keys;
    int32_t joysticks = 0, keyboards = 0, mice = 0;
    int end;

    if (failed("inputSystemSetup()", inputSystemSetup())) return 1;

    while (!(end = endOfList("getJoyInfo", getJoyInfo(joysticks, &axes, &buttons, &povs, name)))) {
        printf("joystick %ld: \"%.*s\", %ld axes, %ld buttons, %ld POVs\n", (long)joysticks,
               kProductNameSize, name, (long)axes, (long)buttons, (long)povs);
        ++joysticks;
    }
    if (end < 0) return 1;
    while (!(end = endOfList("getKeyInfo", getKeyInfo(keyboards, &keys, name)))) {
        printf("keyboard %ld: \"%.*s\", %ld keys\n", (long)keyboards, kProductNameSize, name,
               (long)keys);
        ++keyboards;
    }
    if (end < 0) return 1;
    while (!(end = endOfList("getMouseInfo", getMouseInfo(mice, &axes, &buttons, name)))) {
        printf("mouse %ld: \"%.*s\", %ld axes, %ld buttons\n", (long)mice, kProductNameSize, name,
               (long)axes, (long)buttons);
        ++mice;
    }
    if (end < 0) return 1;

    if (keyboards > 0 && failed("openDevice(keyboard 0)", openDevice(kDeviceKeyboard, 0))) return 1;
    if (mice > 0 && failed("openDevice(mouse 0)", openDevice(kDeviceMouse, 0))) return 1;
    if (joysticks > 0 && failed("openDevice(joystick 0)", openDevice(kDeviceJoystick, 0))) return 1;

    for (int frame = 0; frame < kFrames; ++frame) {
        waitOneFrame();
        printf("frame %d:", frame);
        if (keyboards > 0) {
            uint8_t down[kKeyCount];
            memset(down, 0, sizeof down); /* the reader only ever stores 1s */
            if (failed("getKeyboardState(0)", getKeyboardState(0, down))) return 1;
            printf(" keys");
            printKeysDown(down);
        }
        if (mice > 0) {
            int32_t motion[kMousePositionCount];
            uint8_t pressed[kMouseButtonCount];
            if (failed("getMouseStateBothMode",
                       getMouseStateBothMode(kMouseModeRelative, 0, motion, pressed)))
                return 1;
            printf(" mouse moved %ld,%ld wheel %ld buttons %d%d%d%d;", (long)motion[0],
                   (long)motion[1], (long)motion[2], pressed[0], pressed[1], pressed[2],
                   pressed[3]);
        }
        if (joysticks > 0) {
            int32_t stick[kJoystickAxisCount], hats[kJoystickPovCount],
                extended[kJoystickExtendedCount];
            uint8_t pressed[kJoystickButtonCount];
            if (failed("getJoystickState(0)", getJoystickState(0, stick, pressed, hats, extended)))
                return 1;
            printf(" joystick x %ld y %ld button 0 %d POV 0 %ld;", (long)stick[0], (long)stick[1],
                   pressed[0], (long)hats[0]);
        }
        printf("\n");
    }

    /* Close everything, then tear down even if no device was enumerated:
     * nothing is left registered with the host or held. */
    if (failed("closeAllDevice()", closeAllDevice())) return 1;
    if (failed("closeObject(0, 0)", closeObject(kDeviceJoystick, 0))) return 1;
    /* A host calls a procedure still registered when it shuts down; here
     * none is left. */
    if (failed("cleanup procedure", hostStandInShutDown())) return 1;
    printf("closed\n");
    return 0;
}
