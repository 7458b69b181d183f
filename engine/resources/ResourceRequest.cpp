/*
 * Runs a request's loader once and keeps either the asset or the error message; a call after
 * completion changes nothing.
 */
#include "engine/resources/ResourceRequest.h"

namespace engine {

void ResourceRequest::Complete() {
    if (m_done) return;
    Result<std::shared_ptr<const void>> loaded =
            m_loader ? m_loader() : Result<std::shared_ptr<const void>>(Failure("nothing to load"));
    if (loaded)
        m_asset = std::move(loaded).value();
    else
        m_error = loaded.error().message;
    m_loader = nullptr;
    m_done = true;
}

}  // namespace engine
