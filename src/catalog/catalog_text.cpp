/*
 * Converts a broadcast name to UTF-8 and keeps its own copy of the bytes, so the span may end
 * afterwards.
 */
#include "catalog/catalog_text.h"

#include <utility>

catalog_text catalog_text_convert(std::span<const uint8_t> bytes,
                                  const arib_utf8_options& options) {
    arib_utf8_result converted = arib_text_to_utf8(bytes, options);
    return catalog_text{std::move(converted.text), std::vector<uint8_t>(bytes.begin(), bytes.end()),
                        converted.replaced};
}
