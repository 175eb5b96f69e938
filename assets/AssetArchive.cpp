/*
 * Hands out the embedded archive in place, without copying it.
 */
#include "assets/AssetArchive.h"

#include <QResource>

namespace assets {

std::span<const std::byte> viewerArchive() {
    const QResource resource(QStringLiteral(":/viewerzip"));
    // data() of a compressed resource gives the compressed bytes, so anything not stored plain
    // yields an empty span.
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) {
        return {};
    }
    return {reinterpret_cast<const std::byte*>(resource.data()),
            static_cast<std::size_t>(resource.size())};
}

}  // namespace assets
