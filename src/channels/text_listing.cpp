#include "channels/text_listing.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "channels/display_width.h"
#include "channels/listing_words.h"
#include "channels/output_escapes.h"
#include "channels/service_type.h"
#include "ts/broadcast_constants.h"

namespace {

enum class row_kind { network, transport_stream, service };

// One line of the listing, in cells; the cells of transport stream rows line up with each
// other, and so do those of service rows.
struct row {
    row_kind kind;
    std::vector<std::string> cells;
};

constexpr std::array<int, 3> row_indent{0, 2, 6};

// The widest cell, in terminal columns, that widens its column; names of broadcasts take 40 at
// most (20 full-width characters).
constexpr int64_t column_width_limit = 40;

// The marks of a network's NIT: where it came from and whether it is whole.
std::string nit_marks(const catalog_network& network) {
    if (network.nit.table_id < 0) {
        return "no NIT";
    }
    std::string marks =
        network.nit.table_id == network_information_other_table_id ? "NIT other" : "";
    if (!network.nit.complete) {
        marks += marks.empty() ? "NIT incomplete" : ", incomplete";
    }
    return marks;
}

row network_row(const catalog_network& network) {
    std::string heading =
        std::string(network_kind_words(network.kind)) + " network " + id_words(network.network_id);
    return {row_kind::network,
            {heading, network.network_name ? terminal_text(network.network_name->text) : "",
             nit_marks(network)}};
}

// The tuning cell beside the frequency: polarisation, cable modulation or remote control key.
std::string tuning_words(const catalog_transport_stream& ts) {
    if (ts.satellite_delivery_system_descriptor) {
        return polarisation_words(ts.satellite_delivery_system_descriptor->polarisation);
    }
    if (ts.cable_delivery_system_descriptor) {
        return cable_modulation_words(ts.cable_delivery_system_descriptor->modulation);
    }
    if (ts.ts_information_descriptor) {
        return "remote key " + std::to_string(ts.ts_information_descriptor->remote_control_key_id);
    }
    return "";
}

// The marks of a transport stream: an SDT missing or partial, or no NIT entry.
std::string transport_stream_marks(const catalog_transport_stream& ts) {
    std::vector<std::string> marks;
    if (!ts.in_nit) {
        marks.emplace_back("not in NIT");
    }
    if (ts.sdt.table_id < 0) {
        marks.emplace_back("no SDT");
    } else if (!ts.sdt.complete) {
        marks.emplace_back("SDT incomplete");
    }
    std::string out;
    for (const std::string& mark : marks) {
        out += (out.empty() ? "" : ", ") + mark;
    }
    return out;
}

row transport_stream_row(const catalog_transport_stream& ts, channel_style style) {
    const std::string channel = channel_id_styled(ts, style);
    return {row_kind::transport_stream,
            {channel.empty() ? "-" : channel, frequency_words(ts.kind, ts.frequency_khz),
             tuning_words(ts), "tsid " + id_words(ts.transport_stream_id),
             "onid " + id_words(ts.original_network_id),
             ts.ts_information_descriptor
                 ? terminal_text(ts.ts_information_descriptor->ts_name.text)
                 : "",
             transport_stream_marks(ts)}};
}

row service_row(const catalog_service& service) {
    std::string name;
    std::string provider;
    if (service.service_descriptor) {
        name = terminal_text(service.service_descriptor->service_name.text);
        provider = terminal_text(service.service_descriptor->service_provider_name.text);
    }
    std::string marks;
    if (service.free_CA_mode == 1) {
        marks = "scrambled";
    }
    if (!service.in_sdt) {
        marks += marks.empty() ? "not in SDT" : ", not in SDT";
    }
    const std::string type = service.service_type < 0
                                 ? "-"
                                 : service_type_words(static_cast<uint32_t>(service.service_type));
    return {row_kind::service, {std::to_string(service.service_id), type, name, provider, marks}};
}

// Calls visit with each row of the listing in order, made one at a time.
template <typename visitor>
void listing_rows_visit(const catalog& listed, channel_style style, visitor visit) {
    for (const catalog_network& network : listed.networks) {
        visit(network_row(network));
        for (const catalog_transport_stream& ts : network.transport_streams) {
            visit(transport_stream_row(ts, style));
            for (const catalog_service& service : ts.services) {
                visit(service_row(service));
            }
        }
    }
}

// The most cells a row has, a transport stream's.
constexpr size_t row_cells_most = 7;

// The width of each column, per kind of row.
using column_widths = std::array<std::array<int64_t, row_cells_most>, 3>;

// The widest cell of each column, per kind of row, of the cells no wider than
// column_width_limit: a wider one overflows its own row and leaves the others as they are.
column_widths column_widths_of(const catalog& listed, channel_style style) {
    column_widths widths{};
    listing_rows_visit(listed, style, [&widths](const row& line) {
        std::array<int64_t, row_cells_most>& kind_widths = widths[static_cast<size_t>(line.kind)];
        for (size_t index = 0; index < line.cells.size() && index < row_cells_most; ++index) {
            const int64_t width = utf8_display_width(line.cells[index]);
            if (width <= column_width_limit) {
                kind_widths[index] = std::max(kind_widths[index], width);
            }
        }
    });
    return widths;
}

// Writes blanks blanks, none for a count below one.
void put_blanks(FILE* out, int64_t blanks) {
    for (; blanks > 0; --blanks) {
        std::fputc(' ', out);
    }
}

// Writes one row with its cells padded to widths.
void row_print(const row& line, const column_widths& widths, FILE* out) {
    const size_t kind = static_cast<size_t>(line.kind);
    put_blanks(out, row_indent[kind]);
    // The last non-empty cell ends the line: no blanks behind it.
    size_t last = line.cells.size();
    while (last > 0 && line.cells[last - 1].empty()) {
        --last;
    }
    for (size_t index = 0; index < last; ++index) {
        const std::string& cell = line.cells[index];
        if (line.kind == row_kind::network) {
            // A heading: its cells follow each other, no column to keep.
            if (!cell.empty()) {
                std::fprintf(out, "%s%s", index > 0 ? "  " : "", cell.c_str());
            }
            continue;
        }
        const int64_t column = index < row_cells_most ? widths[kind][index] : 0;
        const int64_t blanks = column - utf8_display_width(cell);
        // The service_id stands right-aligned, as numbers in a column do.
        const bool right_aligned = line.kind == row_kind::service && index == 0;
        if (right_aligned) {
            put_blanks(out, blanks);
        }
        std::fputs(cell.c_str(), out);
        if (index + 1 < last) {
            put_blanks(out, (right_aligned ? 0 : std::max<int64_t>(blanks, 0)) + 2);
        }
    }
    std::fputc('\n', out);
}

} // namespace

bool text_listing_print(const catalog& listed, const channels_print_options& options, FILE* out) {
    // Two walks of the catalogue, the widths first: no row is held beyond its printing, so the
    // listing costs no more memory than its longest row.
    const column_widths widths = column_widths_of(listed, options.style);
    bool first = true;
    bool any = false;
    listing_rows_visit(listed, options.style, [&](const row& line) {
        any = any || line.kind == row_kind::service;
        if (line.kind == row_kind::network && !first) {
            std::fputc('\n', out);
        }
        first = false;
        row_print(line, widths, out);
    });
    return any;
}
