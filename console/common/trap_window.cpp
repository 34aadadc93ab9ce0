/*
 * Cross-casts a form to TrapWindow, so its class must derive from both; null gives nullptr.
 */
#include "console/common/trap_window.h"

#include <QWidget>

namespace cvd::console {

TrapWindow* AsTrapWindow(QWidget* form) { return dynamic_cast<TrapWindow*>(form); }

}  // namespace cvd::console
