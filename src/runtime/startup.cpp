#include "runtime/startup.h"

namespace ach {

void start(bool install_hooks) { (void)install_hooks; }

}  // namespace ach
