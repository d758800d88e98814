// What the scripted device and the scripted buffer do alike: the IUnknown
// methods, the methods nobody scripts, and the refusal on a released object.
#include "scripted_objects.h"

HRESULT refuseCall(ScriptedCall& call) { return call.result = DSERR_INVALIDCALL; }

HRESULT unscriptedCall(ScriptedCall& call, uint32_t methodSlot) {
    call.args[0] = methodSlot;
    return call.result = DSERR_UNSUPPORTED;
}

HRESULT noOtherInterface(ScriptedCall& call, REFIID riid, void** object) {
    call.args[0] = reinterpret_cast<uintptr_t>(&riid);
    call.args[1] = reinterpret_cast<uintptr_t>(object);
    if (object) *object = nullptr;
    return call.result = E_NOINTERFACE;
}

ULONG addReference(ScriptedCall& call, uint32_t& references) {
    // A released object stays released.
    if (references) ++references;
    call.result = references;
    return references;
}

bool dropReference(ScriptedCall& call, uint32_t& references) {
    const bool last = references && --references == 0;
    call.result = references;
    return last;
}
