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

typedef struct {
    BOOLEAN isChild;
} Extension;

typedef struct {
    Extension common;
    ULONG slot;
    ULONG instance;
    BOOLEAN unplugged; /* no longer listed in the bus relations */
    BOOLEAN removed;   /* surprise-removed: reads fail from now on */
    VjoyPlug plug;     /* identity, descriptor and the current report */
    IRP* pendingRead;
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
static DEVICE_OBJECT* gChildren[VJOY_MAX_DEVICES];
static DRIVER_OBJECT* gDriver;
static LONG gNextInstance;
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

/* Hands the pending read of a child its current report; the caller holds gLock
 * and completes the returned IRP after releasing it. */
static IRP* takeReadWithReport(Child* child) {
    IRP* irp = child->pendingRead;
    if (irp == NULL) return NULL;
    child->pendingRead = NULL;
    IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
    ULONG length = child->plug.reportLength;
    if (stack->Parameters.DeviceIoControl.OutputBufferLength < length) {
        irp->IoStatus.Status = STATUS_BUFFER_TOO_SMALL;
        irp->IoStatus.Information = 0;
    } else {
        RtlCopyMemory(irp->UserBuffer, child->plug.report, length);
        irp->IoStatus.Status = STATUS_SUCCESS;
        irp->IoStatus.Information = length;
    }
    return irp;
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
            if (gChildren[i] != NULL) {
                Child* child = gChildren[i]->DeviceExtension;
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
        case IRP_MN_START_DEVICE:
            status = STATUS_SUCCESS;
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
            KeAcquireSpinLock(&gLock, &irql);
            BOOLEAN gone = child->unplugged;
            IRP* read = child->pendingRead;
            child->pendingRead = NULL;
            child->removed = TRUE;
            if (gone) gChildren[child->slot] = NULL;
            KeReleaseSpinLock(&gLock, irql);
            if (read != NULL) complete(read, STATUS_DELETE_PENDING, 0);
            complete(irp, STATUS_SUCCESS, 0);
            if (gone) IoDeleteDevice(device);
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
            descriptor->wReportLength = (USHORT)child->plug.descriptorLength;
            return complete(irp, STATUS_SUCCESS, sizeof *descriptor);
        }
        case IOCTL_HID_GET_REPORT_DESCRIPTOR:
            if (outLength < child->plug.descriptorLength)
                return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
            RtlCopyMemory(irp->UserBuffer, child->plug.descriptor, child->plug.descriptorLength);
            return complete(irp, STATUS_SUCCESS, child->plug.descriptorLength);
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
            ((USHORT*)irp->UserBuffer)[bytes / sizeof(WCHAR) - 1] = 0;
            return complete(irp, STATUS_SUCCESS, bytes);
        }
        case IOCTL_HID_GET_INPUT_REPORT: {
            HidTransferPacket* packet = irp->UserBuffer;
            ULONG length = child->plug.reportLength + 1;
            if (packet == NULL || packet->reportBufferLen < length)
                return complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
            KeAcquireSpinLock(&gLock, &irql);
            packet->reportBuffer[0] = 0;
            RtlCopyMemory(packet->reportBuffer + 1, child->plug.report, child->plug.reportLength);
            KeReleaseSpinLock(&gLock, irql);
            packet->reportBufferLen = length;
            return complete(irp, STATUS_SUCCESS, length);
        }
        case IOCTL_HID_READ_REPORT: {
            /* Answered by the next change or, on a steady device, the next tick. */
            KeAcquireSpinLock(&gLock, &irql);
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

static NTSTATUS plugChild(const VjoyPlug* plug, ULONG* id) {
    if (gBus == NULL) return STATUS_DEVICE_NOT_READY;
    if (plug->descriptorLength == 0 || plug->descriptorLength > VJOY_MAX_DESCRIPTOR ||
        plug->reportLength == 0 || plug->reportLength > VJOY_MAX_REPORT ||
        plug->reportIntervalMs > VJOY_MAX_REPORT_INTERVAL_MS) {
        return STATUS_INVALID_PARAMETER;
    }
    ULONG instance = (ULONG)InterlockedIncrement(&gNextInstance);
    WCHAR nameBuffer[40];
    ULONG n = appendText(nameBuffer, 0, L"\\Device\\VoveJoy");
    n = appendDecimal(nameBuffer, n, instance);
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
    child->instance = instance;
    RtlCopyMemory(&child->plug, plug, sizeof *plug);
    child->nextReport = now100ns();
    device->Flags &= ~DO_DEVICE_INITIALIZING;

    KIRQL irql;
    KeAcquireSpinLock(&gLock, &irql);
    status = STATUS_INSUFFICIENT_RESOURCES;
    for (ULONG i = 0; i < VJOY_MAX_DEVICES; ++i) {
        if (gChildren[i] != NULL) continue;
        child->slot = i;
        gChildren[i] = device;
        status = STATUS_SUCCESS;
        break;
    }
    KeReleaseSpinLock(&gLock, irql);
    if (!NT_SUCCESS(status)) {
        IoDeleteDevice(device);
        return status;
    }
    *id = child->slot;
    IoInvalidateDeviceRelations(gBus->rootPdo, BusRelations);
    return STATUS_SUCCESS;
}

static NTSTATUS busControl(DEVICE_OBJECT* device, IRP* irp) {
    (void)device;
    IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
    ULONG inLength = stack->Parameters.DeviceIoControl.InputBufferLength;
    ULONG outLength = stack->Parameters.DeviceIoControl.OutputBufferLength;
    void* buffer = irp->AssociatedIrp.SystemBuffer;
    KIRQL irql;

    switch (stack->Parameters.DeviceIoControl.IoControlCode) {
        case IOCTL_VJOY_PLUG: {
            if (inLength != sizeof(VjoyPlug) || outLength < sizeof(ULONG)) {
                return complete(irp, STATUS_INVALID_PARAMETER, 0);
            }
            ULONG id;
            NTSTATUS status = plugChild(buffer, &id);
            if (!NT_SUCCESS(status)) return complete(irp, status, 0);
            *(ULONG*)buffer = id;
            return complete(irp, STATUS_SUCCESS, sizeof(ULONG));
        }
        case IOCTL_VJOY_SET_INPUT: {
            const VjoyInput* input = buffer;
            if (inLength < sizeof *input || input->id >= VJOY_MAX_DEVICES) {
                return complete(irp, STATUS_INVALID_PARAMETER, 0);
            }
            KeAcquireSpinLock(&gLock, &irql);
            IRP* read = NULL;
            NTSTATUS status = STATUS_NO_SUCH_DEVICE;
            DEVICE_OBJECT* childDevice = gChildren[input->id];
            if (childDevice != NULL) {
                Child* child = childDevice->DeviceExtension;
                if (child->unplugged) {
                    status = STATUS_NO_SUCH_DEVICE;
                } else if (input->reportLength != child->plug.reportLength) {
                    status = STATUS_INVALID_PARAMETER;
                } else {
                    RtlCopyMemory(child->plug.report, input->report, input->reportLength);
                    RtlCopyMemory(child->plug.note, input->note, sizeof input->note);
                    if (!child->removed) read = takeReadWithReport(child);
                    status = STATUS_SUCCESS;
                }
            }
            KeReleaseSpinLock(&gLock, irql);
            if (read != NULL) IoCompleteRequest(read, IO_NO_INCREMENT);
            return complete(irp, status, 0);
        }
        case IOCTL_VJOY_UNPLUG: {
            if (inLength < sizeof(ULONG)) return complete(irp, STATUS_INVALID_PARAMETER, 0);
            ULONG id = *(ULONG*)buffer;
            NTSTATUS status = id == VJOY_ALL ? STATUS_SUCCESS : STATUS_NO_SUCH_DEVICE;
            KeAcquireSpinLock(&gLock, &irql);
            for (ULONG i = 0; i < VJOY_MAX_DEVICES; ++i) {
                if (gChildren[i] == NULL || (id != VJOY_ALL && id != i)) continue;
                Child* child = gChildren[i]->DeviceExtension;
                if (!child->unplugged) {
                    child->unplugged = TRUE;
                    status = STATUS_SUCCESS;
                }
            }
            KeReleaseSpinLock(&gLock, irql);
            if (NT_SUCCESS(status)) IoInvalidateDeviceRelations(gBus->rootPdo, BusRelations);
            return complete(irp, status, 0);
        }
        case IOCTL_VJOY_COUNT: {
            if (outLength < sizeof(ULONG)) return complete(irp, STATUS_INVALID_PARAMETER, 0);
            ULONG count = 0;
            KeAcquireSpinLock(&gLock, &irql);
            for (ULONG i = 0; i < VJOY_MAX_DEVICES; ++i) {
                if (gChildren[i] != NULL && !((Child*)gChildren[i]->DeviceExtension)->unplugged)
                    ++count;
            }
            KeReleaseSpinLock(&gLock, irql);
            *(ULONG*)buffer = count;
            return complete(irp, STATUS_SUCCESS, sizeof(ULONG));
        }
        case IOCTL_VJOY_DESCRIBE: {
            if (inLength < sizeof(ULONG) || outLength < sizeof(VjoyDescription)) {
                return complete(irp, STATUS_INVALID_PARAMETER, 0);
            }
            ULONG id = *(ULONG*)buffer;
            NTSTATUS status = STATUS_NO_SUCH_DEVICE;
            VjoyDescription* description = buffer;
            KeAcquireSpinLock(&gLock, &irql);
            if (id < VJOY_MAX_DEVICES && gChildren[id] != NULL) {
                Child* child = gChildren[id]->DeviceExtension;
                if (!child->unplugged) {
                    RtlCopyMemory(description->product, child->plug.product,
                                  sizeof description->product);
                    description->reportIntervalMs = child->plug.reportIntervalMs;
                    RtlCopyMemory(description->note, child->plug.note, sizeof description->note);
                    status = STATUS_SUCCESS;
                }
            }
            KeReleaseSpinLock(&gLock, irql);
            return complete(irp, status, NT_SUCCESS(status) ? sizeof(VjoyDescription) : 0);
        }
        case IOCTL_VJOY_VERSION:
            if (outLength < sizeof(ULONG)) return complete(irp, STATUS_INVALID_PARAMETER, 0);
            *(ULONG*)buffer = VJOY_PROTOCOL_VERSION;
            return complete(irp, STATUS_SUCCESS, sizeof(ULONG));
        default:
            return complete(irp, STATUS_NOT_SUPPORTED, 0);
    }
}

/* The children still plugged, each with a reference for the PnP manager. */
static NTSTATUS busRelations(DEVICE_RELATIONS** out) {
    DEVICE_RELATIONS* relations = allocate(FIELD_OFFSET(DEVICE_RELATIONS, Objects) +
                                           VJOY_MAX_DEVICES * sizeof(DEVICE_OBJECT*));
    if (relations == NULL) return STATUS_NO_MEMORY;
    relations->Count = 0;
    KIRQL irql;
    KeAcquireSpinLock(&gLock, &irql);
    for (ULONG i = 0; i < VJOY_MAX_DEVICES; ++i) {
        if (gChildren[i] == NULL || ((Child*)gChildren[i]->DeviceExtension)->unplugged) continue;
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
    return busControl(device, irp);
}

static NTSTATUS NTAPI dispatchCreateClose(DEVICE_OBJECT* device, IRP* irp) {
    (void)device;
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
    driver->MajorFunction[IRP_MJ_CREATE] = dispatchCreateClose;
    driver->MajorFunction[IRP_MJ_CLOSE] = dispatchCreateClose;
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
