/*
 * Calls enet_deinitialize only when enet_initialize succeeded, keeping the pairs balanced.
 */
#include "realtime/transport/EnetLibrary.h"

#include <enet/enet.h>

namespace realtime {

EnetLibraryGuard::EnetLibraryGuard() : m_ok(enet_initialize() == 0) {}

EnetLibraryGuard::~EnetLibraryGuard() {
    if (m_ok) enet_deinitialize();
}

}  // namespace realtime
