/* A PnP bus driver that runs inside Wine and creates HID game controllers on
 * request. Its own device sits on a root device and takes the control IOCTLs
 * of bus_protocol.h; each plugged controller is a child PDO that answers the
 * HID minidriver requests Wine's pass-through minidriver forwards to it. */
#include <ntddk.h>

#include "bus_protocol.h"

/* hidclass.h in mingw-w64 has placeholder values for these. */
#define HID_IOCTL(n)                    CTL_CODE(FILE_DEVICE_KEYBOARD, (n), METHOD_NEITHER, FILE_ANY_ACCESS)
#define IOCTL_HID_GET_DEVICE_DESCRIPTOR HID_IOCTL(0)
#define IOCTL_HID_GET_REPORT_DESCRIPTOR HID_IOCTL(1)
#define IOCTL_HID_READ_REPORT           HID_IOCTL(2)
#define IOCTL_HID_GET_STRING            HID_IOCTL(4)
#define IOCTL_HID_ACTIVATE_DEVICE       HID_IOCTL(7)
#define IOCTL_HID_DEACTIVATE_DEVICE     HID_IOCTL(8)
#define IOCTL_HID_GET_DEVICE_ATTRIBUTES HID_IOCTL(9)
#define IOCTL_HID_GET_INPUT_REPORT \
    CTL_CODE(FILE_DEVICE_KEYBOARD, 104, METHOD_OUT_DIRECT, FILE_ANY_ACCESS)

typedef struct {
    ULONG Size;
    USHORT VendorID;
    USHORT ProductID;
    USHORT VersionNumber;
    USHORT Reserved[11];
} HidAttributes;

#pragma pack(push, 1)
typedef struct {
    UCHAR bLength;
    UCHAR bDescriptorType;
    USHORT bcdHID;
    UCHAR bCountry;
    UCHAR bNumDescriptors;
    UCHAR bReportType;
    USHORT wReportLength;
} HidDescriptor;
#pragma pack(pop)

typedef struct {
    UCHAR reportId;
    UCHAR* reportBuffer;
    ULONG reportBufferLen;
} HidTransferPacket;

/* Wine's hidclass asks for strings by these indices. */
enum {
    kStringManufacturer = 1,
    kStringProduct = 2,
    kStringSerial = 3
};

/* The steady reports' thread looks again at least this often, so that a
 * device plugged while it waits starts its reports soon. */
#define LONGEST_WAIT_100NS (10LL * 1000 * 10)
#define MS_100NS           (10LL * 1000)

/* The largest descriptor and report a layout makes (all eight axes, four
 * hats, 32 buttons: 163 and 22 bytes). */
#define MAX_DESCRIPTOR 192
#define MAX_REPORT     32
/* Changes a child keeps for hidclass's next reads: its read thread, in
 * user space under Wine, can be a few changes behind on a busy machine. */
#define QUEUED_REPORTS 32

typedef struct {
    BOOLEAN isChild;
} Extension;

/* How a child stands with Wine's PnP manager, which runs every bus relations
 * query and every removal on one thread. A child is the manager's from the
 * answer that first lists it until its REMOVE_DEVICE; one unplugged before
 * that is deleted at once. Wine's hidclass, started on a child, creates a HID
 * device of its own and asks the manager to enumerate it; that request may
 * come after a later one of the bus, and a child removed before it was served
 * leaves the HID device reading from a deleted device (a page fault in
 * winedevice.exe). So an unplugged child that was started stays in the bus's
 * relations until the manager has asked for its own relations. */
typedef struct {
    Extension common;
    LONG slot; /* its id while plugged, -1 once unplugged */
    ULONG plugNumber;
    FILE_OBJECT* owner; /* the handle it lives as long as, or NULL */
    ULONG instance;
    BOOLEAN listed;         /* in a relations answer: the manager removes it */
    BOOLEAN dropped;        /* left out of an answer since: never listed again */
    BOOLEAN started;        /* its HID device is on the way */
    BOOLEAN childrenListed; /* the manager has enumerated that HID device */
    BOOLEAN removed;        /* surprise-removed: reads fail from now on */
    VjoyPlug plug;          /* identity, layout and current state */
    UCHAR descriptor[MAX_DESCRIPTOR];
    ULONG descriptorLength;
    UCHAR report[MAX_REPORT];
    ULONG reportLength;
    IRP* pendingRead;
    /* The reports of changes made while no read was pending, oldest first:
     * each goes to a read of its own, so that a state set between two of
     * hidclass's reads is not overwritten unseen by the next. */
    UCHAR queued[QUEUED_REPORTS][MAX_REPORT];
    ULONG queuedFirst, queuedCount;
    FILE_OBJECT* closeOwner; /* the handle whose close puts atClose, or NULL */
    VjoyState atClose;
    ULONGLONG nextReport; /* system time of the next steady report */
} Child;

typedef struct {
    Extension common;
    DEVICE_OBJECT* lower;
    DEVICE_OBJECT* rootPdo;
    UNICODE_STRING interfaceName;
} Bus;

static KSPIN_LOCK gLock;
static Bus* gBus;
/* Under gLock: the plugged children by id, and every child not yet deleted. */
static DEVICE_OBJECT* gSlots[VJOY_MAX_DEVICES];
static DEVICE_OBJECT* gChildren[VJOY_MAX_CHILDREN];
static DRIVER_OBJECT* gDriver;
static LONG gNextName;
static LONG gNextPlug;
/* Under gLock: the handle that reserves gReserved, or NULL, and the children
 * Wine removed (their keys left behind) since the bus started. */
static FILE_OBJECT* gReserver;
static VjoyInstance gReserved;
static ULONG gRemoved;
static volatile LONG gSteadyStop;
static PVOID gSteadyThread;

static const GUID kInterfaceGuid = VJOY_INTERFACE_GUID_INIT;

/* Wine's KeQueryInterruptTime answers in milliseconds, not 100 ns units:
 * the system time has the documented unit. */
static ULONGLONG now100ns(void) {
    LARGE_INTEGER time;
    KeQuerySystemTime(&time);
    return (ULONGLONG)time.QuadPart;
}

static void* allocate(SIZE_T size) {
    return ExAllocatePoolWithTag(PagedPool, size, 0x796f6a56 /* "Vjoy" */);
}

static ULONG wideLength(const USHORT* s, ULONG max) {
    ULONG n = 0;
    while (n < max && s[n] != 0) ++n;
    return n;
}

static NTSTATUS complete(IRP* irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

static void invalidateBus(void) {
    Bus* bus = gBus;
    if (bus != NULL) IoInvalidateDeviceRelations(bus->rootPdo, BusRelations);
}

/* --- The layout's checks, its descriptor and its reports --- */

static ULONG buttonMask(ULONG buttons) {
    return buttons >= 32 ? 0xFFFFFFFFu : (1u << buttons) - 1;
}

static BOOLEAN layoutValid(const VjoyLayout* l) {
    if (l->axes > 0xFF || l->hats > VJOY_MAX_HATS || l->buttons > VJOY_MAX_BUTTONS) return FALSE;
    if (l->axes == 0 && l->hats == 0 && l->buttons == 0) return FALSE;
    return l->logicalMin >= VJOY_LOWEST_LOGICAL && l->logicalMax <= VJOY_HIGHEST_LOGICAL &&
           l->logicalMin < l->logicalMax &&
           (LONGLONG)l->logicalMax - l->logicalMin <= VJOY_WIDEST_RANGE;
}

/* Whether every control the layout has is in range; into out the state with
 * the values of the controls it lacks at rest. */
static BOOLEAN stateFor(const VjoyLayout* l, const VjoyState* in, VjoyState* out) {
    RtlZeroMemory(out, sizeof *out);
    for (ULONG a = 0; a < VJOY_AXES; ++a) {
        if (!(l->axes & (1u << a))) continue;
        if (in->axes[a] < l->logicalMin || in->axes[a] > l->logicalMax) return FALSE;
        out->axes[a] = in->axes[a];
    }
    for (ULONG h = 0; h < VJOY_MAX_HATS; ++h) {
        out->hats[h] = -1;
        if (h >= l->hats) continue;
        if (in->hats[h] < -1 || in->hats[h] > 7) return FALSE;
        out->hats[h] = in->hats[h];
    }
    out->buttons = in->buttons & buttonMask(l->buttons);
    return TRUE;
}

static BOOLEAN stringValid(const USHORT* s) {
    return wideLength(s, VJOY_MAX_STRING) < VJOY_MAX_STRING;
}

typedef struct {
    UCHAR* bytes;
    ULONG length;
} Writer;

static void put(Writer* w, const UCHAR* items, ULONG n) {
    for (ULONG i = 0; i < n; ++i) w->bytes[w->length++] = items[i];
}

static void putLogical(Writer* w, UCHAR item, LONG value) {
    /* Short items with a 4-byte value take any range. */
    UCHAR bytes[5] = {(UCHAR)(item | 3)};
    for (int i = 0; i < 4; ++i) bytes[1 + i] = (UCHAR)((ULONG)value >> (8 * i));
    put(w, bytes, sizeof bytes);
}

/* A joystick application collection: each axis 16 bits, the hats 4 bits each
 * with a null state, then the buttons one bit each, padded to whole bytes. No
 * report id: a report's first byte is its first field. */
static ULONG buildDescriptor(const VjoyLayout* l, Writer* w) {
    static const UCHAR head[] = {
        0x05, 0x01, /* usage page: generic desktop */
        0x09, 0x04, /* usage: joystick */
        0xA1, 0x01, /* collection: application */
    };
    static const UCHAR axisSize[] = {0x75, 0x10, 0x95, 0x01}; /* 16 bits, one value */
    static const UCHAR hat[] = {
        0x09, 0x39,                         /* hat switch */
        0x15, 0x00, 0x25, 0x07,             /* logical 0..7 */
        0x35, 0x00, 0x46, 0x3B, 0x01,       /* physical 0..315 */
        0x65, 0x14,                         /* unit: degrees */
        0x75, 0x04, 0x95, 0x01, 0x81, 0x42, /* input with a null state */
    };
    static const UCHAR hatPadding[] = {0x75, 0x04, 0x95, 0x01, 0x81, 0x03}; /* 4 bits, constant */
    static const UCHAR noUnit[] = {0x65, 0x00, 0x35, 0x00, 0x45, 0x00};     /* nor physical range */
    static const UCHAR end[] = {0xC0};
    put(w, head, sizeof head);
    putLogical(w, 0x14, l->logicalMin);
    putLogical(w, 0x24, l->logicalMax);
    put(w, axisSize, sizeof axisSize);
    /* One main item per axis: Wine lists the values of one item in reverse
     * order, and the axes must come in their own order. */
    for (ULONG a = 0; a < VJOY_AXES; ++a) {
        UCHAR axis[] = {0x09, (UCHAR)(0x30 + a), 0x81, 0x02};
        if (l->axes & (1u << a)) put(w, axis, sizeof axis);
    }
    for (ULONG h = 0; h < l->hats; ++h) put(w, hat, sizeof hat);
    if (l->hats % 2 != 0) put(w, hatPadding, sizeof hatPadding);
    put(w, noUnit, sizeof noUnit);
    if (l->buttons > 0) {
        UCHAR buttons[] = {
            0x05, 0x09,                          /* usage page: button */
            0x19, 0x01, 0x29, (UCHAR)l->buttons, /* buttons 1..N */
            0x15, 0x00, 0x25, 0x01,              /* logical 0..1 */
            0x75, 0x01, 0x95, (UCHAR)l->buttons, /* one bit each */
            0x81, 0x02,                          /* input */
        };
        put(w, buttons, sizeof buttons);
        ULONG padding = (8 - l->buttons % 8) % 8;
        UCHAR pad[] = {0x75, 0x01, 0x95, (UCHAR)padding, 0x81, 0x03};
        if (padding != 0) put(w, pad, sizeof pad);
    }
    put(w, end, sizeof end);
    return w->length;
}

static UCHAR hatNibble(const VjoyLayout* l, const VjoyState* s, ULONG h) {
    return h < l->hats && s->hats[h] >= 0 ? (UCHAR)s->hats[h] : 8;
}

static ULONG buildReport(const VjoyLayout* l, const VjoyState* s, UCHAR* out) {
    ULONG n = 0;
    for (ULONG a = 0; a < VJOY_AXES; ++a) {
        if (!(l->axes & (1u << a))) continue;
        out[n++] = (UCHAR)s->axes[a];
        out[n++] = (UCHAR)((ULONG)s->axes[a] >> 8);
    }
    for (ULONG h = 0; h < l->hats; h += 2)
        out[n++] =
            (UCHAR)(hatNibble(l, s, h) | (h + 1 < l->hats ? hatNibble(l, s, h + 1) << 4 : 0));
    for (ULONG i = 0; i < (l->buttons + 7) / 8; ++i) out[n++] = (UCHAR)(s->buttons >> (8 * i));
    return n;
}

/* --- Reports to hidclass --- */

/* Puts a report into a read; the caller completes it. */
static void fillRead(IRP* irp, const UCHAR* report, ULONG length) {
    IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
    if (stack->Parameters.DeviceIoControl.OutputBufferLength < length) {
        irp->IoStatus.Status = STATUS_BUFFER_TOO_SMALL;
        irp->IoStatus.Information = 0;
    } else {
        RtlCopyMemory(irp->UserBuffer, report, length);
        irp->IoStatus.Status = STATUS_SUCCESS;
        irp->IoStatus.Information = length;
    }
}

/* Hands the pending read of a child its current report; the caller holds gLock
 * and completes the returned IRP after releasing it. */
static IRP* takeReadWithReport(Child* child) {
    IRP* irp = child->pendingRead;
    if (irp == NULL) return NULL;
    child->pendingRead = NULL;
    fillRead(irp, child->report, child->reportLength);
    return irp;
}

/* Keeps the current report for the next read, which no read is waiting for;
 * when the queue is full the oldest goes, so the latest state is never lost.
 * The caller holds gLock. */
static void queueReport(Child* child) {
    if (child->queuedCount == QUEUED_REPORTS) {
        child->queuedFirst = (child->queuedFirst + 1) % QUEUED_REPORTS;
        --child->queuedCount;
    }
    ULONG last = (child->queuedFirst + child->queuedCount) % QUEUED_REPORTS;
    RtlCopyMemory(child->queued[last], child->report, child->reportLength);
    ++child->queuedCount;
}

/* Sends the current report of each steady device when its interval is up.
 * hidclass hands a report only to handles open when it arrives, and
 * DirectInput opens its handle at Acquire, so a reader that acquires after
 * the last change sees the state only from a steady device. */
static void NTAPI steadyReports(PVOID context) {
    (void)context;
    while (!gSteadyStop) {
        ULONGLONG now = now100ns();
        ULONGLONG wait = LONGEST_WAIT_100NS;
        for (ULONG i = 0; i < VJOY_MAX_DEVICES; ++i) {
            KIRQL irql;
            KeAcquireSpinLock(&gLock, &irql);
            IRP* irp = NULL;
            if (gSlots[i] != NULL) {
                Child* child = gSlots[i]->DeviceExtension;
                ULONGLONG interval = (ULONGLONG)child->plug.reportIntervalMs * MS_100NS;
                if (interval != 0 && !child->removed) {
                    /* A clock set back would stall the device until it caught up. */
                    if (child->nextReport > now + interval) child->nextReport = now;
                    if (now >= child->nextReport) {
                        irp = takeReadWithReport(child);
                        /* A late tick starts the rhythm afresh rather than bursting. */
                        child->nextReport += interval;
                        if (child->nextReport <= now) child->nextReport = now + interval;
                    }
                    if (child->nextReport - now < wait) wait = child->nextReport - now;
                }
            }
            KeReleaseSpinLock(&gLock, irql);
            if (irp != NULL) IoCompleteRequest(irp, IO_NO_INCREMENT);
        }
        LARGE_INTEGER delay;
        delay.QuadPart = -(LONGLONG)wait;
        KeDelayExecutionThread(KernelMode, FALSE, &delay);
    }
    PsTerminateSystemThread(STATUS_SUCCESS);
}

/* --- A child's PnP and HID requests --- */

/* Multi-string identifiers: each id ends with one zero, the list with two. */
static WCHAR* copyIds(const WCHAR* ids, ULONG chars) {
    WCHAR* out = allocate(chars * sizeof(WCHAR));
    if (out != NULL) RtlCopyMemory(out, ids, chars * sizeof(WCHAR));
    return out;
}

static ULONG appendText(WCHAR* out, ULONG at, const WCHAR* text) {
    while (*text) out[at++] = *text++;
    return at;
}

static ULONG appendHex4(WCHAR* out, ULONG at, USHORT value) {
    static const WCHAR digits[] = L"0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out[at++] = digits[(value >> shift) & 0xF];
    return at;
}

static ULONG appendDecimal(WCHAR* out, ULONG at, ULONG value) {
    WCHAR reversed[10];
    int n = 0;
    do {
        reversed[n++] = (WCHAR)(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) out[at++] = reversed[--n];
    return at;
}

static WCHAR* queryId(Child* child, BUS_QUERY_ID_TYPE type) {
    WCHAR ids[64];
    ULONG n = 0;
    switch (type) {
        case BusQueryDeviceID:
        case BusQueryHardwareIDs:
            n = appendText(ids, n, L"VOVEJOY\\VID_");
            n = appendHex4(ids, n, child->plug.vendorId);
            n = appendText(ids, n, L"&PID_");
            n = appendHex4(ids, n, child->plug.productId);
            break;
        case BusQueryCompatibleIDs:
            /* Matches the pass-through HID minidriver Wine installs. */
            n = appendText(ids, n, L"WINEBUS\\WINE_COMP_HID");
            break;
        case BusQueryInstanceID:
            n = appendDecimal(ids, n, child->instance);
            break;
        default:
            return NULL;
    }
    ids[n++] = 0;
    if (type == BusQueryHardwareIDs || type == BusQueryCompatibleIDs) ids[n++] = 0;
    return copyIds(ids, n);
}

/* Takes a child out of the table of children; the caller holds gLock. */
static void forget(DEVICE_OBJECT* device) {
    Child* child = device->DeviceExtension;
    if (child->slot >= 0) gSlots[child->slot] = NULL;
    child->slot = -1;
    for (ULONG i = 0; i < VJOY_MAX_CHILDREN; ++i) {
        if (gChildren[i] == device) gChildren[i] = NULL;
    }
}

static NTSTATUS childPnp(DEVICE_OBJECT* device, IRP* irp) {
    Child* child = device->DeviceExtension;
    IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
    NTSTATUS status = irp->IoStatus.Status;
    ULONG_PTR information = irp->IoStatus.Information;
    KIRQL irql;

    switch (stack->MinorFunction) {
        case IRP_MN_QUERY_ID: {
            WCHAR* ids = queryId(child, stack->Parameters.QueryId.IdType);
            if (ids != NULL) {
                status = STATUS_SUCCESS;
                information = (ULONG_PTR)ids;
            } else if (stack->Parameters.QueryId.IdType <= BusQueryInstanceID) {
                status = STATUS_NO_MEMORY;
            }
            break;
        }
        case IRP_MN_QUERY_CAPABILITIES:
            status = STATUS_SUCCESS;
            break;
        case IRP_MN_START_DEVICE:
            KeAcquireSpinLock(&gLock, &irql);
            child->started = TRUE;
            KeReleaseSpinLock(&gLock, irql);
            status = STATUS_SUCCESS;
            break;
        case IRP_MN_QUERY_DEVICE_RELATIONS:
            /* hidclass answered with its HID device and passed the request
             * down: the manager enumerates that device next, so an unplugged
             * child may go once it has. */
            if (stack->Parameters.QueryDeviceRelations.Type == BusRelations) {
                KeAcquireSpinLock(&gLock, &irql);
                child->childrenListed = TRUE;
                BOOLEAN unplugged = child->slot < 0;
                KeReleaseSpinLock(&gLock, irql);
                if (unplugged) invalidateBus();
            }
            break;
        case IRP_MN_SURPRISE_REMOVAL: {
            KeAcquireSpinLock(&gLock, &irql);
            child->removed = TRUE;
            IRP* read = child->pendingRead;
            child->pendingRead = NULL;
            KeReleaseSpinLock(&gLock, irql);
            if (read != NULL) complete(read, STATUS_DELETE_PENDING, 0);
            status = STATUS_SUCCESS;
            break;
        }
        case IRP_MN_REMOVE_DEVICE: {
            /* The manager removes a child it listed once the bus leaves it
             * out, or with the bus. */
            KeAcquireSpinLock(&gLock, &irql);
            IRP* read = child->pendingRead;
            child->pendingRead = NULL;
            child->removed = TRUE;
            forget(device);
            ++gRemoved;
            KeReleaseSpinLock(&gLock, irql);
            if (read != NULL) complete(read, STATUS_DELETE_PENDING, 0);
            complete(irp, STATUS_SUCCESS, 0);
            IoDeleteDevice(device);
            return STATUS_SUCCESS;
        }
        default:
            break;
    }
    return complete(irp, status, information);
}

static NTSTATUS childHidRequest(DEVICE_OBJECT* device, IRP* irp) {
    Child* child = device->DeviceExtension;
    IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
    ULONG outLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
    KIRQL irql;

    if (child->removed) return complete(irp, STATUS_DELETE_PENDING, 0);

    switch (stack->Parameters.DeviceIoControl.IoControlCode) {
        case IOCTL_HID_GET_DEVICE_ATTRIBUTES: {
            HidAttributes* attributes = irp->UserBuffer;
            if (outLength < sizeof *attributes) return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
            RtlZeroMemory(attributes, sizeof *attributes);
            attributes->Size = sizeof *attributes;
            attributes->VendorID = child->plug.vendorId;
            attributes->ProductID = child->plug.productId;
            attributes->VersionNumber = 0x0100;
            return complete(irp, STATUS_SUCCESS, sizeof *attributes);
        }
        case IOCTL_HID_GET_DEVICE_DESCRIPTOR: {
            HidDescriptor* descriptor = irp->UserBuffer;
            if (outLength < sizeof *descriptor) return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
            RtlZeroMemory(descriptor, sizeof *descriptor);
            descriptor->bLength = sizeof *descriptor;
            descriptor->bDescriptorType = 0x21;
            descriptor->bcdHID = 0x0100;
            descriptor->bNumDescriptors = 1;
            descriptor->bReportType = 0x22;
            descriptor->wReportLength = (USHORT)child->descriptorLength;
            return complete(irp, STATUS_SUCCESS, sizeof *descriptor);
        }
        case IOCTL_HID_GET_REPORT_DESCRIPTOR:
            if (outLength < child->descriptorLength)
                return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
            RtlCopyMemory(irp->UserBuffer, child->descriptor, child->descriptorLength);
            return complete(irp, STATUS_SUCCESS, child->descriptorLength);
        case IOCTL_HID_GET_STRING: {
            ULONG index =
                (ULONG)(ULONG_PTR)stack->Parameters.DeviceIoControl.Type3InputBuffer & 0xFFFF;
            const USHORT* text = index == kStringManufacturer ? child->plug.manufacturer
                                 : index == kStringProduct    ? child->plug.product
                                 : index == kStringSerial     ? child->plug.serial
                                                              : NULL;
            if (text == NULL) return complete(irp, STATUS_NOT_IMPLEMENTED, 0);
            ULONG bytes = (wideLength(text, VJOY_MAX_STRING - 1) + 1) * sizeof(WCHAR);
            if (outLength < bytes) return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
            RtlCopyMemory(irp->UserBuffer, text, bytes);
            return complete(irp, STATUS_SUCCESS, bytes);
        }
        case IOCTL_HID_GET_INPUT_REPORT: {
            HidTransferPacket* packet = irp->UserBuffer;
            ULONG length = child->reportLength + 1;
            if (packet == NULL || packet->reportBufferLen < length)
                return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
            KeAcquireSpinLock(&gLock, &irql);
            packet->reportBuffer[0] = 0;
            RtlCopyMemory(packet->reportBuffer + 1, child->report, child->reportLength);
            KeReleaseSpinLock(&gLock, irql);
            packet->reportBufferLen = length;
            return complete(irp, STATUS_SUCCESS, length);
        }
        case IOCTL_HID_READ_REPORT: {
            /* Answered by the oldest change not read yet, else by the next
             * change or, on a steady device, the next tick. */
            KeAcquireSpinLock(&gLock, &irql);
            if (child->removed) {
                KeReleaseSpinLock(&gLock, irql);
                return complete(irp, STATUS_DELETE_PENDING, 0);
            }
            if (child->queuedCount > 0) {
                fillRead(irp, child->queued[child->queuedFirst], child->reportLength);
                child->queuedFirst = (child->queuedFirst + 1) % QUEUED_REPORTS;
                --child->queuedCount;
                KeReleaseSpinLock(&gLock, irql);
                NTSTATUS status = irp->IoStatus.Status;
                IoCompleteRequest(irp, IO_NO_INCREMENT);
                return status;
            }
            IRP* previous = child->pendingRead;
            child->pendingRead = irp;
            IoMarkIrpPending(irp);
            KeReleaseSpinLock(&gLock, irql);
            if (previous != NULL) complete(previous, STATUS_CANCELLED, 0);
            return STATUS_PENDING;
        }
        case IOCTL_HID_ACTIVATE_DEVICE:
        case IOCTL_HID_DEACTIVATE_DEVICE:
            return complete(irp, STATUS_SUCCESS, 0);
        default:
            return complete(irp, STATUS_NOT_SUPPORTED, 0);
    }
}

/* --- The control requests --- */

/* The lowest instance number no living child of the same ids holds: a
 * joystick plugged again takes the instance of one gone before, so that the
 * prefix's device keys (the bus's and HID's) do not grow with every plug.
 * Nor the instance reserved, whose keys are being removed. Below
 * VJOY_MAX_CHILDREN, as the children and the reservation are. The caller
 * holds gLock. */
static ULONG freeInstance(const VjoyPlug* plug) {
    for (ULONG instance = 0;; ++instance) {
        BOOLEAN taken = FALSE;
        for (ULONG i = 0; i < VJOY_MAX_CHILDREN && !taken; ++i) {
            if (gChildren[i] == NULL) continue;
            const Child* other = gChildren[i]->DeviceExtension;
            taken = other->instance == instance && other->plug.vendorId == plug->vendorId &&
                    other->plug.productId == plug->productId;
        }
        taken = taken ||
                (gReserver != NULL && gReserved.instance == instance &&
                 gReserved.vendorId == plug->vendorId && gReserved.productId == plug->productId);
        if (!taken) return instance;
    }
}

static NTSTATUS plugChild(const VjoyPlug* plug, FILE_OBJECT* caller, VjoyPlugged* plugged) {
    VjoyState state;
    if (plug->reportIntervalMs > VJOY_MAX_REPORT_INTERVAL_MS || !stringValid(plug->manufacturer) ||
        !stringValid(plug->product) || !stringValid(plug->serial) || plug->product[0] == 0 ||
        !layoutValid(&plug->layout) || !stateFor(&plug->layout, &plug->state, &state)) {
        return STATUS_INVALID_PARAMETER;
    }
    if (gBus == NULL) return STATUS_DEVICE_NOT_READY;
    WCHAR nameBuffer[40];
    ULONG n = appendText(nameBuffer, 0, L"\\Device\\VoveJoy");
    n = appendDecimal(nameBuffer, n, (ULONG)InterlockedIncrement(&gNextName));
    nameBuffer[n] = 0;
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, nameBuffer);

    DEVICE_OBJECT* device;
    NTSTATUS status =
        IoCreateDevice(gDriver, sizeof(Child), &name, FILE_DEVICE_BUS_EXTENDER, 0, FALSE, &device);
    if (!NT_SUCCESS(status)) return status;
    Child* child = device->DeviceExtension;
    RtlZeroMemory(child, sizeof *child);
    child->common.isChild = TRUE;
    RtlCopyMemory(&child->plug, plug, sizeof *plug);
    child->plug.state = state;
    Writer descriptor = {child->descriptor, 0};
    child->descriptorLength = buildDescriptor(&plug->layout, &descriptor);
    child->reportLength = buildReport(&plug->layout, &state, child->report);
    child->nextReport = now100ns();
    device->Flags &= ~DO_DEVICE_INITIALIZING;

    KIRQL irql;
    KeAcquireSpinLock(&gLock, &irql);
    LONG slot = -1, entry = -1;
    for (LONG i = 0; i < VJOY_MAX_DEVICES && slot < 0; ++i) {
        if (gSlots[i] == NULL) slot = i;
    }
    for (LONG i = 0; i < VJOY_MAX_CHILDREN && entry < 0; ++i) {
        if (gChildren[i] == NULL) entry = i;
    }
    /* A reservation counts as a child alive, so that instances stay below
     * VJOY_MAX_CHILDREN. */
    LONG living = 0;
    for (LONG i = 0; i < VJOY_MAX_CHILDREN; ++i) living += gChildren[i] != NULL;
    if (gReserver != NULL) ++living;
    status = slot < 0                                   ? STATUS_INSUFFICIENT_RESOURCES
             : entry < 0 || living >= VJOY_MAX_CHILDREN ? STATUS_DEVICE_BUSY
                                                        : STATUS_SUCCESS;
    if (NT_SUCCESS(status)) {
        child->slot = slot;
        child->plugNumber = (ULONG)InterlockedIncrement(&gNextPlug);
        child->owner = plug->untilClosed ? caller : NULL;
        child->instance = freeInstance(plug);
        gSlots[slot] = device;
        gChildren[entry] = device;
    }
    KeReleaseSpinLock(&gLock, irql);
    if (!NT_SUCCESS(status)) {
        IoDeleteDevice(device);
        return status;
    }
    plugged->id = (ULONG)slot;
    plugged->plug = child->plugNumber;
    invalidateBus();
    return STATUS_SUCCESS;
}

/* Frees the slot of each child named at once: by id and plug number (either
 * may match any), or by the handle it lives as long as. One the manager has
 * not listed yet is deleted here; the others go at their REMOVE_DEVICE. */
static NTSTATUS unplugChildren(ULONG id, ULONG plug, const FILE_OBJECT* owner) {
    DEVICE_OBJECT* unlisted[VJOY_MAX_DEVICES];
    ULONG unlistedCount = 0;
    BOOLEAN any = FALSE, listed = FALSE;
    KIRQL irql;
    KeAcquireSpinLock(&gLock, &irql);
    for (ULONG i = 0; i < VJOY_MAX_DEVICES; ++i) {
        DEVICE_OBJECT* device = gSlots[i];
        if (device == NULL || (id != VJOY_ALL && id != i)) continue;
        Child* child = device->DeviceExtension;
        if ((plug != VJOY_ANY_PLUG && child->plugNumber != plug) ||
            (owner != NULL && child->owner != owner))
            continue;
        child->owner = NULL;
        any = TRUE;
        if (child->listed) {
            gSlots[i] = NULL;
            child->slot = -1;
            listed = TRUE;
        } else {
            forget(device);
            unlisted[unlistedCount++] = device;
        }
    }
    KeReleaseSpinLock(&gLock, irql);
    for (ULONG i = 0; i < unlistedCount; ++i) IoDeleteDevice(unlisted[i]);
    if (listed) invalidateBus();
    return any || (id == VJOY_ALL && plug == VJOY_ANY_PLUG) ? STATUS_SUCCESS
                                                            : STATUS_NO_SUCH_DEVICE;
}

/* The child a message names, or NULL; the caller holds gLock. */
static Child* namedChild(ULONG id, ULONG plug) {
    DEVICE_OBJECT* device = id < VJOY_MAX_DEVICES ? gSlots[id] : NULL;
    if (device == NULL) return NULL;
    Child* child = device->DeviceExtension;
    return plug == VJOY_ANY_PLUG || child->plugNumber == plug ? child : NULL;
}

/* A child's new state, reported: the pending read to complete after the
 * caller releases gLock, or NULL (the report waits in the queue). */
static IRP* changeState(Child* child, const VjoyState* state) {
    child->plug.state = *state;
    child->reportLength = buildReport(&child->plug.layout, state, child->report);
    if (child->removed) return NULL;
    IRP* read = takeReadWithReport(child);
    if (read == NULL) queueReport(child);
    return read;
}

/* Sets a child's state now, or (atClose) for when the caller's handle closes. */
static NTSTATUS setInput(const VjoyInput* input, FILE_OBJECT* caller, BOOLEAN atClose) {
    if (input->id >= VJOY_MAX_DEVICES) return STATUS_INVALID_PARAMETER;
    NTSTATUS status = STATUS_NO_SUCH_DEVICE;
    IRP* read = NULL;
    KIRQL irql;
    KeAcquireSpinLock(&gLock, &irql);
    Child* child = namedChild(input->id, input->plug);
    if (child != NULL) {
        VjoyState state;
        status = STATUS_INVALID_PARAMETER;
        if (stateFor(&child->plug.layout, &input->state, &state)) {
            if (atClose) {
                child->atClose = state;
                child->closeOwner = caller;
            } else {
                read = changeState(child, &state);
            }
            status = STATUS_SUCCESS;
        }
    }
    KeReleaseSpinLock(&gLock, irql);
    if (read != NULL) IoCompleteRequest(read, IO_NO_INCREMENT);
    return status;
}

/* A handle closing: the joysticks it set a state at close for go to it. */
static void setStatesAtClose(FILE_OBJECT* file) {
    IRP* reads[VJOY_MAX_DEVICES];
    ULONG n = 0;
    KIRQL irql;
    KeAcquireSpinLock(&gLock, &irql);
    for (ULONG i = 0; i < VJOY_MAX_DEVICES; ++i) {
        if (gSlots[i] == NULL) continue;
        Child* child = gSlots[i]->DeviceExtension;
        if (child->closeOwner != file) continue;
        child->closeOwner = NULL;
        IRP* read = changeState(child, &child->atClose);
        if (read != NULL) reads[n++] = read;
    }
    KeReleaseSpinLock(&gLock, irql);
    for (ULONG i = 0; i < n; ++i) IoCompleteRequest(reads[i], IO_NO_INCREMENT);
}

static NTSTATUS describe(ULONG id, VjoyDescription* description) {
    NTSTATUS status = STATUS_NO_SUCH_DEVICE;
    KIRQL irql;
    KeAcquireSpinLock(&gLock, &irql);
    if (id < VJOY_MAX_DEVICES && gSlots[id] != NULL) {
        const Child* child = gSlots[id]->DeviceExtension;
        RtlZeroMemory(description, sizeof *description);
        description->plug = child->plugNumber;
        description->instance = child->instance;
        RtlCopyMemory(description->product, child->plug.product, sizeof description->product);
        description->reportIntervalMs = child->plug.reportIntervalMs;
        description->layout = child->plug.layout;
        description->state = child->plug.state;
        status = STATUS_SUCCESS;
    }
    KeReleaseSpinLock(&gLock, irql);
    return status;
}

static BOOLEAN sameInstance(const Child* child, const VjoyInstance* instance) {
    return child->instance == instance->instance && child->plug.vendorId == instance->vendorId &&
           child->plug.productId == instance->productId;
}

static NTSTATUS reserve(FILE_OBJECT* caller, const VjoyInstance* instance) {
    NTSTATUS status = STATUS_SUCCESS;
    KIRQL irql;
    KeAcquireSpinLock(&gLock, &irql);
    if (gReserver != NULL && gReserver != caller) status = STATUS_SHARING_VIOLATION;
    for (ULONG i = 0; i < VJOY_MAX_CHILDREN && NT_SUCCESS(status); ++i) {
        if (gChildren[i] != NULL && sameInstance(gChildren[i]->DeviceExtension, instance))
            status = STATUS_DEVICE_BUSY;
    }
    if (NT_SUCCESS(status)) {
        gReserver = caller;
        gReserved = *instance;
    }
    KeReleaseSpinLock(&gLock, irql);
    return status;
}

static void release(const FILE_OBJECT* caller) {
    KIRQL irql;
    KeAcquireSpinLock(&gLock, &irql);
    if (gReserver == caller) gReserver = NULL;
    KeReleaseSpinLock(&gLock, irql);
}

static void sweepState(VjoySweepState* state) {
    KIRQL irql;
    KeAcquireSpinLock(&gLock, &irql);
    state->removed = gRemoved;
    state->waiting = 0;
    for (ULONG i = 0; i < VJOY_MAX_CHILDREN; ++i) {
        if (gChildren[i] != NULL && ((Child*)gChildren[i]->DeviceExtension)->slot < 0)
            ++state->waiting;
    }
    KeReleaseSpinLock(&gLock, irql);
}

static NTSTATUS busControl(IRP* irp) {
    FILE_OBJECT* caller = IoGetCurrentIrpStackLocation(irp)->FileObject;
    IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
    ULONG inLength = stack->Parameters.DeviceIoControl.InputBufferLength;
    ULONG outLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
    void* buffer = irp->AssociatedIrp.SystemBuffer;
    NTSTATUS status;

    switch (stack->Parameters.DeviceIoControl.IoControlCode) {
        case IOCTL_VJOY_PLUG: {
            if (inLength != sizeof(VjoyPlug) || outLength < sizeof(VjoyPlugged))
                return complete(irp, STATUS_INVALID_PARAMETER, 0);
            VjoyPlugged plugged;
            status = plugChild(buffer, caller, &plugged);
            if (!NT_SUCCESS(status)) return complete(irp, status, 0);
            *(VjoyPlugged*)buffer = plugged;
            return complete(irp, STATUS_SUCCESS, sizeof(VjoyPlugged));
        }
        case IOCTL_VJOY_SET_INPUT:
        case IOCTL_VJOY_SET_AT_CLOSE:
            if (inLength != sizeof(VjoyInput)) return complete(irp, STATUS_INVALID_PARAMETER, 0);
            return complete(irp,
                            setInput(buffer, caller,
                                     stack->Parameters.DeviceIoControl.IoControlCode ==
                                         IOCTL_VJOY_SET_AT_CLOSE),
                            0);
        case IOCTL_VJOY_UNPLUG: {
            if (inLength != sizeof(VjoyUnplug)) return complete(irp, STATUS_INVALID_PARAMETER, 0);
            const VjoyUnplug* unplug = buffer;
            if (unplug->id != VJOY_ALL && unplug->id >= VJOY_MAX_DEVICES)
                return complete(irp, STATUS_INVALID_PARAMETER, 0);
            return complete(irp, unplugChildren(unplug->id, unplug->plug, NULL), 0);
        }
        case IOCTL_VJOY_COUNT: {
            if (outLength < sizeof(ULONG)) return complete(irp, STATUS_INVALID_PARAMETER, 0);
            ULONG count = 0;
            KIRQL irql;
            KeAcquireSpinLock(&gLock, &irql);
            for (ULONG i = 0; i < VJOY_MAX_DEVICES; ++i) count += gSlots[i] != NULL;
            KeReleaseSpinLock(&gLock, irql);
            *(ULONG*)buffer = count;
            return complete(irp, STATUS_SUCCESS, sizeof(ULONG));
        }
        case IOCTL_VJOY_DESCRIBE: {
            if (inLength != sizeof(ULONG) || outLength < sizeof(VjoyDescription))
                return complete(irp, STATUS_INVALID_PARAMETER, 0);
            status = describe(*(ULONG*)buffer, buffer);
            return complete(irp, status, NT_SUCCESS(status) ? sizeof(VjoyDescription) : 0);
        }
        case IOCTL_VJOY_RESERVE:
            if (inLength != sizeof(VjoyInstance)) return complete(irp, STATUS_INVALID_PARAMETER, 0);
            return complete(irp, reserve(caller, buffer), 0);
        case IOCTL_VJOY_RELEASE:
            release(caller);
            return complete(irp, STATUS_SUCCESS, 0);
        case IOCTL_VJOY_SWEEP_STATE:
            if (outLength < sizeof(VjoySweepState))
                return complete(irp, STATUS_INVALID_PARAMETER, 0);
            sweepState(buffer);
            return complete(irp, STATUS_SUCCESS, sizeof(VjoySweepState));
        case IOCTL_VJOY_VERSION:
            if (outLength < sizeof(ULONG)) return complete(irp, STATUS_INVALID_PARAMETER, 0);
            *(ULONG*)buffer = VJOY_PROTOCOL_VERSION;
            return complete(irp, STATUS_SUCCESS, sizeof(ULONG));
        default:
            return complete(irp, STATUS_NOT_SUPPORTED, 0);
    }
}

/* --- The bus's own PnP requests --- */

/* The children the manager is to hold, each with a reference for it: the
 * plugged ones, and those unplugged whose HID device it has yet to enumerate. */
static NTSTATUS busRelations(DEVICE_RELATIONS** out) {
    DEVICE_RELATIONS* relations = allocate(FIELD_OFFSET(DEVICE_RELATIONS, Objects) +
                                           VJOY_MAX_CHILDREN * sizeof(DEVICE_OBJECT*));
    if (relations == NULL) return STATUS_NO_MEMORY;
    relations->Count = 0;
    KIRQL irql;
    KeAcquireSpinLock(&gLock, &irql);
    for (ULONG i = 0; i < VJOY_MAX_CHILDREN; ++i) {
        if (gChildren[i] == NULL) continue;
        Child* child = gChildren[i]->DeviceExtension;
        BOOLEAN keep =
            !child->dropped && (child->slot >= 0 || (child->started && !child->childrenListed));
        if (!keep) {
            child->dropped = TRUE;
            continue;
        }
        child->listed = TRUE;
        ObReferenceObject(gChildren[i]);
        relations->Objects[relations->Count++] = gChildren[i];
    }
    KeReleaseSpinLock(&gLock, irql);
    *out = relations;
    return STATUS_SUCCESS;
}

static NTSTATUS busPnp(DEVICE_OBJECT* device, IRP* irp) {
    Bus* bus = device->DeviceExtension;
    IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);

    switch (stack->MinorFunction) {
        case IRP_MN_START_DEVICE:
            IoSetDeviceInterfaceState(&bus->interfaceName, TRUE);
            irp->IoStatus.Status = STATUS_SUCCESS;
            break;
        case IRP_MN_QUERY_DEVICE_RELATIONS:
            if (stack->Parameters.QueryDeviceRelations.Type == BusRelations) {
                DEVICE_RELATIONS* relations = NULL;
                irp->IoStatus.Status = busRelations(&relations);
                irp->IoStatus.Information = (ULONG_PTR)relations;
            }
            break;
        case IRP_MN_SURPRISE_REMOVAL:
            irp->IoStatus.Status = STATUS_SUCCESS;
            break;
        case IRP_MN_REMOVE_DEVICE: {
            IoSetDeviceInterfaceState(&bus->interfaceName, FALSE);
            irp->IoStatus.Status = STATUS_SUCCESS;
            IoSkipCurrentIrpStackLocation(irp);
            NTSTATUS status = IoCallDriver(bus->lower, irp);
            IoDetachDevice(bus->lower);
            RtlFreeUnicodeString(&bus->interfaceName);
            gBus = NULL;
            IoDeleteDevice(device);
            return status;
        }
        default:
            break;
    }
    IoSkipCurrentIrpStackLocation(irp);
    return IoCallDriver(bus->lower, irp);
}

static NTSTATUS NTAPI dispatchPnp(DEVICE_OBJECT* device, IRP* irp) {
    Extension* extension = device->DeviceExtension;
    return extension->isChild ? childPnp(device, irp) : busPnp(device, irp);
}

static NTSTATUS NTAPI dispatchInternalControl(DEVICE_OBJECT* device, IRP* irp) {
    Extension* extension = device->DeviceExtension;
    if (!extension->isChild) return complete(irp, STATUS_NOT_SUPPORTED, 0);
    return childHidRequest(device, irp);
}

static NTSTATUS NTAPI dispatchControl(DEVICE_OBJECT* device, IRP* irp) {
    Extension* extension = device->DeviceExtension;
    if (extension->isChild) return complete(irp, STATUS_NOT_SUPPORTED, 0);
    return busControl(irp);
}

static NTSTATUS NTAPI dispatchCreate(DEVICE_OBJECT* device, IRP* irp) {
    (void)device;
    return complete(irp, STATUS_SUCCESS, 0);
}

/* A handle's file object closing, however its program ended (the server
 * closes a killed process's handles too): the joysticks it set a state at
 * close for take it, those that live as long as it go with it, and its
 * reservation ends. Wine may send the cleanup, the close or both. */
static NTSTATUS NTAPI dispatchCleanupClose(DEVICE_OBJECT* device, IRP* irp) {
    Extension* extension = device->DeviceExtension;
    FILE_OBJECT* file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    if (!extension->isChild && file != NULL) {
        setStatesAtClose(file);
        unplugChildren(VJOY_ALL, VJOY_ANY_PLUG, file);
        release(file);
    }
    return complete(irp, STATUS_SUCCESS, 0);
}

static NTSTATUS NTAPI addDevice(DRIVER_OBJECT* driver, DEVICE_OBJECT* rootPdo) {
    if (gBus != NULL) return STATUS_DEVICE_ALREADY_ATTACHED;
    DEVICE_OBJECT* device;
    NTSTATUS status =
        IoCreateDevice(driver, sizeof(Bus), NULL, FILE_DEVICE_BUS_EXTENDER, 0, FALSE, &device);
    if (!NT_SUCCESS(status)) return status;
    Bus* bus = device->DeviceExtension;
    RtlZeroMemory(bus, sizeof *bus);
    bus->rootPdo = rootPdo;
    status = IoRegisterDeviceInterface(rootPdo, &kInterfaceGuid, NULL, &bus->interfaceName);
    if (!NT_SUCCESS(status)) {
        IoDeleteDevice(device);
        return status;
    }
    bus->lower = IoAttachDeviceToDeviceStack(device, rootPdo);
    gBus = bus;
    device->Flags &= ~DO_DEVICE_INITIALIZING;
    return STATUS_SUCCESS;
}

static void NTAPI driverUnload(DRIVER_OBJECT* driver) {
    (void)driver;
    gSteadyStop = 1;
    if (gSteadyThread != NULL) {
        KeWaitForSingleObject(gSteadyThread, Executive, KernelMode, FALSE, NULL);
        ObDereferenceObject(gSteadyThread);
    }
}

NTSTATUS NTAPI DriverEntry(DRIVER_OBJECT* driver, UNICODE_STRING* registryPath) {
    (void)registryPath;
    KeInitializeSpinLock(&gLock);
    gDriver = driver;
    driver->MajorFunction[IRP_MJ_PNP] = dispatchPnp;
    driver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = dispatchInternalControl;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = dispatchControl;
    driver->MajorFunction[IRP_MJ_CREATE] = dispatchCreate;
    driver->MajorFunction[IRP_MJ_CLEANUP] = dispatchCleanupClose;
    driver->MajorFunction[IRP_MJ_CLOSE] = dispatchCleanupClose;
    driver->DriverExtension->AddDevice = addDevice;
    driver->DriverUnload = driverUnload;

    HANDLE thread;
    NTSTATUS status =
        PsCreateSystemThread(&thread, THREAD_ALL_ACCESS, NULL, NULL, NULL, steadyReports, NULL);
    if (!NT_SUCCESS(status)) return status;
    status = ObReferenceObjectByHandle(thread, SYNCHRONIZE, NULL, KernelMode, &gSteadyThread, NULL);
    ZwClose(thread);
    return status;
}
