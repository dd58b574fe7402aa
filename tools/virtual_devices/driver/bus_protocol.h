/* The control channel between the virtual joystick bus driver and the
 * programs that drive it: IOCTLs sent to the bus's device interface. A
 * program describes a joystick by its controls and their values; the driver
 * builds the HID report descriptor and every report from them, so no raw
 * HID bytes cross the boundary, and it checks every field it is sent. */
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
#define IOCTL_VJOY_PLUG      VJOY_IOCTL(0) /* in: VjoyPlug; out: VjoyPlugged */
#define IOCTL_VJOY_SET_INPUT VJOY_IOCTL(1) /* in: VjoyInput */
#define IOCTL_VJOY_UNPLUG    VJOY_IOCTL(2) /* in: VjoyUnplug */
#define IOCTL_VJOY_COUNT     VJOY_IOCTL(3) /* out: ULONG devices plugged */
#define IOCTL_VJOY_VERSION   VJOY_IOCTL(4) /* out: ULONG VJOY_PROTOCOL_VERSION */
#define IOCTL_VJOY_DESCRIBE  VJOY_IOCTL(5) /* in: ULONG device id; out: VjoyDescription */
/* The sweep of the prefix's device keys, one instance at a time: a handle
 * reserves an instance no living child holds (STATUS_DEVICE_BUSY for one a
 * child holds, STATUS_SHARING_VIOLATION while another handle reserves), and
 * no plug takes that instance number until the handle releases it or closes,
 * so its keys can be removed without a joystick plugged meanwhile losing
 * them. */
#define IOCTL_VJOY_RESERVE     VJOY_IOCTL(6) /* in: VjoyInstance */
#define IOCTL_VJOY_RELEASE     VJOY_IOCTL(7)
#define IOCTL_VJOY_SWEEP_STATE VJOY_IOCTL(8) /* out: VjoySweepState */
/* The state the joystick goes to when the calling handle closes, however its
 * program ended (the handle's last such call counts): a program that moves a
 * joystick it did not plug leaves no control held when it is killed. */
#define IOCTL_VJOY_SET_AT_CLOSE VJOY_IOCTL(9) /* in: VjoyInput */

/* Raised whenever a message changes: a prefix keeps running the driver it
 * booted with, which may be an older build than its caller. */
#define VJOY_PROTOCOL_VERSION 7

#define VJOY_ALL 0xFFFFFFFFu
/* A message's plug: whichever joystick holds the id now. */
#define VJOY_ANY_PLUG 0u
/* GetLastError for a message whose plug is gone: STATUS_NO_SUCH_DEVICE as
 * ERROR_NO_SUCH_DEVICE, which mingw-w64 does not name. */
#define VJOY_ERROR_PLUG_GONE 433u
#define VJOY_MAX_DEVICES     16
/* Devices alive at once: the plugged ones and those unplugged that Wine has
 * yet to remove. A plug answers STATUS_DEVICE_BUSY while all are alive. A
 * device's instance id is the lowest number no other living device of its
 * vendor and product id holds, so it stays below this: a prefix keeps as
 * many device keys whatever the number of plugs. */
#define VJOY_MAX_CHILDREN           64
#define VJOY_MAX_STRING             64
#define VJOY_MAX_REPORT_INTERVAL_MS 1000
#define VJOY_AXES                   8
#define VJOY_MAX_HATS               4
#define VJOY_MAX_BUTTONS            32
#define VJOY_LOWEST_LOGICAL         (-32768)
#define VJOY_HIGHEST_LOGICAL        65535
/* Each axis is 16 bits in the report. */
#define VJOY_WIDEST_RANGE 65535

/* A joystick's controls: any of the axes X, Y, Z, Rx, Ry, Rz, slider and dial
 * (bit i of axes: the i-th), all with one logical range, 0 to 4 hats and 0 to
 * 32 buttons; at least one control. */
typedef struct VjoyLayout {
    unsigned long axes;
    unsigned long hats;
    unsigned long buttons;
    long logicalMin;
    long logicalMax;
} VjoyLayout;

/* The controls' values: an axis within the logical range, a hat 0 to 7
 * clockwise from north in 45 degree steps or -1 centred, bit i of buttons for
 * button i down. Values of controls the layout lacks are ignored. */
typedef struct VjoyState {
    long axes[VJOY_AXES];
    long hats[VJOY_MAX_HATS];
    unsigned long buttons;
} VjoyState;

typedef struct VjoyPlug {
    unsigned short vendorId;
    unsigned short productId;
    /* 0: a report only when the input changes; otherwise the current report
     * also every this many milliseconds, as a polled USB device sends it. */
    unsigned long reportIntervalMs;
    /* UTF-16, each zero-terminated within its array; the product not empty. */
    unsigned short manufacturer[VJOY_MAX_STRING];
    unsigned short product[VJOY_MAX_STRING];
    unsigned short serial[VJOY_MAX_STRING];
    VjoyLayout layout;
    VjoyState state;
    /* Nonzero: unplugged when the handle that plugged it closes, however its
     * program ended; 0: until unplugged or the session ends. */
    unsigned long untilClosed;
} VjoyPlug;

/* Each plug's number, handed out by the bus and never reused while it runs:
 * a message naming it acts on that plug only, not on a later joystick given
 * the same id. */
typedef struct VjoyPlugged {
    unsigned long id;
    unsigned long plug;
} VjoyPlugged;

typedef struct VjoyInput {
    unsigned long id;
    unsigned long plug; /* or VJOY_ANY_PLUG */
    VjoyState state;
} VjoyInput;

typedef struct VjoyUnplug {
    unsigned long id;   /* or VJOY_ALL */
    unsigned long plug; /* or VJOY_ANY_PLUG */
} VjoyUnplug;

typedef struct VjoyDescription {
    unsigned long plug;
    unsigned long instance; /* its device instance number */
    unsigned short product[VJOY_MAX_STRING];
    unsigned long reportIntervalMs;
    VjoyLayout layout;
    VjoyState state;
} VjoyDescription;

typedef struct VjoyInstance {
    unsigned short vendorId;
    unsigned short productId;
    unsigned long instance;
} VjoyInstance;

typedef struct VjoySweepState {
    unsigned long removed; /* children Wine removed (their keys left) since the bus started */
    unsigned long waiting; /* children unplugged that Wine has yet to remove */
} VjoySweepState;

#endif
