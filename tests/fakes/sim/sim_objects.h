// The simulated COM objects: one IDirectInputA object per DirectInputCreateA,
// and per CreateDevice one device object seen through two interfaces.
#pragma once

#include "sim_internal.h"

namespace sim {

class DirectInputObject final : public IDirectInputA {
public:
    explicit DirectInputObject(unsigned epoch) : epoch(epoch) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateDevice(REFGUID guid, LPDIRECTINPUTDEVICEA* out,
                                           LPUNKNOWN outer) override;
    HRESULT STDMETHODCALLTYPE EnumDevices(DWORD type, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref,
                                          DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetDeviceStatus(REFGUID guid) override;
    HRESULT STDMETHODCALLTYPE RunControlPanel(HWND owner, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Initialize(HINSTANCE hinst, DWORD version) override;

    bool live() const { return refs > 0 && epoch == world.epoch; }

    const unsigned epoch;
    ULONG refs = 1;

private:
    // False, after reporting, for a call the object can no longer take.
    bool usable(int method) const;
};

class DeviceObject;

// One interface of a device object. Both faces share one implementation, so
// a library that calls an IDirectInputDevice2A method through the plain
// interface is reported instead of running off the end of a vtable.
class DeviceFace final : public IDirectInputDevice2A {
public:
    DeviceFace(DeviceObject* object, int face) : object(object), face(face) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetCapabilities(LPDIDEVCAPS caps) override;
    HRESULT STDMETHODCALLTYPE EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref,
                                          DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetProperty(REFGUID prop, LPDIPROPHEADER header) override;
    HRESULT STDMETHODCALLTYPE SetProperty(REFGUID prop, LPCDIPROPHEADER header) override;
    HRESULT STDMETHODCALLTYPE Acquire() override;
    HRESULT STDMETHODCALLTYPE Unacquire() override;
    HRESULT STDMETHODCALLTYPE GetDeviceState(DWORD size, LPVOID data) override;
    HRESULT STDMETHODCALLTYPE GetDeviceData(DWORD objectSize, LPDIDEVICEOBJECTDATA data,
                                            LPDWORD inOut, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE SetDataFormat(LPCDIDATAFORMAT format) override;
    HRESULT STDMETHODCALLTYPE SetEventNotification(HANDLE event) override;
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetObjectInfo(LPDIDEVICEOBJECTINSTANCEA info, DWORD obj,
                                            DWORD how) override;
    HRESULT STDMETHODCALLTYPE GetDeviceInfo(LPDIDEVICEINSTANCEA info) override;
    HRESULT STDMETHODCALLTYPE RunControlPanel(HWND owner, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Initialize(HINSTANCE hinst, DWORD version, REFGUID guid) override;
    HRESULT STDMETHODCALLTYPE CreateEffect(REFGUID guid, LPCDIEFFECT effect,
                                           LPDIRECTINPUTEFFECT* out, LPUNKNOWN outer) override;
    HRESULT STDMETHODCALLTYPE EnumEffects(LPDIENUMEFFECTSCALLBACKA callback, LPVOID ref,
                                          DWORD type) override;
    HRESULT STDMETHODCALLTYPE GetEffectInfo(LPDIEFFECTINFOA info, REFGUID guid) override;
    HRESULT STDMETHODCALLTYPE GetForceFeedbackState(LPDWORD state) override;
    HRESULT STDMETHODCALLTYPE SendForceFeedbackCommand(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE EnumCreatedEffectObjects(
        LPDIENUMCREATEDEFFECTOBJECTSCALLBACK callback, LPVOID ref, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Escape(LPDIEFFESCAPE escape) override;
    HRESULT STDMETHODCALLTYPE Poll() override;
    HRESULT STDMETHODCALLTYPE SendDeviceData(DWORD objectSize, LPCDIDEVICEOBJECTDATA data,
                                             LPDWORD inOut, DWORD flags) override;

    DeviceObject* const object;
    const int face;
    // Counted per interface, so that a Release through the wrong one shows.
    // Wine keeps one count for a device's IDirectInputDeviceA and the
    // IDirectInputDevice2A QueryInterface gives; the simulation is stricter
    // on purpose.
    ULONG refs = 0;

private:
    bool usable(int method) const;
    // Reports a call of an IDirectInputDevice2A method through the plain face.
    void requireDevice2(int method) const;
    // The common path of the methods the simulation leaves unimplemented.
    HRESULT notImplemented(int method, bool device2Only);
};

class DeviceObject {
public:
    DeviceObject(int device, unsigned epoch)
        : first(this, SIM_FACE_DEVICE),
          second(this, SIM_FACE_DEVICE2),
          device(device),
          epoch(epoch) {}

    ULONG refs() const { return first.refs + second.refs; }
    bool live() const { return refs() > 0 && epoch == world.epoch; }

    DeviceFace first;   // IDirectInputDeviceA
    DeviceFace second;  // IDirectInputDevice2A
    const int device;
    const unsigned epoch;
    bool formatSet = false;
    bool acquired = false;
    bool lost = false;
    // A keyboard's state is built from the presses seen while acquired: keys
    // already down at Acquire read as up until they are released. Keyboards
    // only: every object is kept for good, and benchmarks make millions.
    std::vector<BYTE> heldAtAcquire;
};

}  // namespace sim
