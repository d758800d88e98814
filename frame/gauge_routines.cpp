#include "gauge_routines.h"

#include "gauge_module.h"
#include "import_table.h"

namespace {

// The first entry of the descriptor's element list: the background bitmap.
ElementCommon* firstElement() { return gaugeModule.descriptor->elements[0]; }

void initialiseModuleVariables() {
    for (HostVariable* const* variable = gaugeModule.variables; *variable; ++variable)
        currentHostServices()->initialiseVariable(*variable);
}

void refreshModuleVariables() {
    for (HostVariable* const* variable = gaugeModule.variables; *variable; ++variable)
        currentHostServices()->refreshVariable(*variable);
}

}  // namespace

uint32_t HOST_CALL onQuery() { return currentHostServices()->queryElements(firstElement()); }

void HOST_CALL onInstall(uint32_t parameter) {
    ElementCommon* first = firstElement();
    currentHostServices()->installElements(first, parameter);
    // imageRef only holds the host's image record once installElements has
    // returned; the mouse services want the address four bytes into it.
    ImageRecord* image = reinterpret_cast<BitmapElement*>(first)->imageRef;
    void* imagePlus4 = reinterpret_cast<char*>(image) + 4;
    currentHostServices()->installMouseRegions(gaugeModule.mouseRegions, gaugeModule.descriptor, imagePlus4);
    currentHostServices()->registerMouseRegions(gaugeModule.mouseRegions, gaugeModule.descriptor);
}

void HOST_CALL onInitialise() {
    currentHostServices()->initialiseElements(firstElement());
    if (gaugeModule.startOfWork) gaugeModule.startOfWork();
    initialiseModuleVariables();
}

// The variables are refreshed after the elements, so the callbacks that run
// inside updateElements always see the values of the previous pass.
void HOST_CALL onUpdate() {
    currentHostServices()->updateElements(firstElement());
    refreshModuleVariables();
}

void HOST_CALL onRender(uint32_t parameter) { currentHostServices()->renderElements(firstElement(), parameter); }

void HOST_CALL onDraw() { currentHostServices()->drawElements(firstElement()); }

void HOST_CALL onKill() {
    if (gaugeModule.cleanUp) gaugeModule.cleanUp();
    currentHostServices()->unregisterMouseRegions(gaugeModule.mouseRegions, gaugeModule.descriptor);
    currentHostServices()->killElements(firstElement());
}
