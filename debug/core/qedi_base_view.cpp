/*
 * Finds the debug-interface base behind a plain interface pointer at run time.
 */
#include "debug/core/qedi_base_view.h"

namespace loom {

QEDIBaseView* qediBaseView(quorix::CAInterface* iface) {
    return dynamic_cast<QEDIBaseView*>(iface);
}

}  // namespace loom
