/* The control channel between the virtual joystick bus driver and the
 * programs that drive it: IOCTLs sent to the bus's device interface. */
#ifndef VOVEVED_BUS_PROTOCOL_H
#define VOVEVED_BUS_PROTOCOL_H

#define VJOY_BUS_HARDWARE_ID L"VOVEJOY\\BUS"
#define VJOY_ROOT_INSTANCE   L"ROOT\\VOVEJOY\\0000"
#define VJOY_SERVICE         L"vovejoy"

/* {6c1b2b9e-3f0a-4c55-9a53-5a1e2d7b0c41} */
#define VJOY_INTERFACE_GUID_INIT                           \
    {                                                      \
        0x6c1b2b9e, 0x3f0a, 0x4c55, {                      \
            0x9a, 0x53, 0x5a, 0x1e, 0x2d, 0x7b, 0x0c, 0x41 \
        }                                                  \
    }

#define VJOY_IOCTL(n)        CTL_CODE(FILE_DEVICE_UNKNOWN, 0x800 + (n), METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_VJOY_PLUG      VJOY_IOCTL(0) /* in: VjoyPlug; out: ULONG device id */
#define IOCTL_VJOY_SET_INPUT VJOY_IOCTL(1) /* in: VjoyInput */
#define IOCTL_VJOY_UNPLUG    VJOY_IOCTL(2) /* in: ULONG device id, or VJOY_ALL */
#define IOCTL_VJOY_COUNT     VJOY_IOCTL(3) /* out: ULONG devices plugged */
#define IOCTL_VJOY_VERSION   VJOY_IOCTL(4) /* out: ULONG VJOY_PROTOCOL_VERSION */
#define IOCTL_VJOY_DESCRIBE  VJOY_IOCTL(5) /* in: ULONG device id; out: VjoyDescription */

/* Raised whenever a message changes: a prefix keeps running the driver it
 * booted with, which may be an older build than its caller. */
#define VJOY_PROTOCOL_VERSION 3

#define VJOY_ALL                    0xFFFFFFFFu
#define VJOY_MAX_DEVICES            16
#define VJOY_MAX_DESCRIPTOR         512
#define VJOY_MAX_REPORT             64
#define VJOY_MAX_STRING             64
#define VJOY_MAX_REPORT_INTERVAL_MS 1000
/* What the caller keeps with a device (its layout and current input, in the
 * caller's own terms), stored by the driver untouched. */
#define VJOY_MAX_NOTE 128

/* Reports carry no report id: the first byte is the first field. */
typedef struct VjoyPlug {
    unsigned short vendorId;
    unsigned short productId;
    unsigned long descriptorLength;
    unsigned long reportLength;
    /* 0: a report only when the input changes; otherwise the current report
     * also every this many milliseconds, as a polled USB device sends it. */
    unsigned long reportIntervalMs;
    unsigned short manufacturer[VJOY_MAX_STRING]; /* UTF-16, zero-terminated */
    unsigned short product[VJOY_MAX_STRING];
    unsigned short serial[VJOY_MAX_STRING];
    unsigned char descriptor[VJOY_MAX_DESCRIPTOR];
    unsigned char report[VJOY_MAX_REPORT];
    unsigned char note[VJOY_MAX_NOTE];
} VjoyPlug;

typedef struct VjoyInput {
    unsigned long id;
    unsigned long reportLength;
    unsigned char report[VJOY_MAX_REPORT];
    unsigned char note[VJOY_MAX_NOTE];
} VjoyInput;

typedef struct VjoyDescription {
    unsigned short product[VJOY_MAX_STRING];
    unsigned long reportIntervalMs;
    unsigned char note[VJOY_MAX_NOTE];
} VjoyDescription;

#endif
