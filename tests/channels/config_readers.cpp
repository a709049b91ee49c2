/*
 * Turns channel configuration text back into plain values that a test can compare. One reader
 * walks the text byte by byte and gives up at the first break in the layout; the other hands the
 * text to libdvbv5 through a temporary file, since dvb_read_file takes a path, and copies the
 * result out of the library's list. The two share no state.
 */
#include "config_readers.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <libdvbv5/dvb-file.h>
#include <libdvbv5/dvb-v5-std.h>

std::optional<std::vector<std::vector<std::string>>> chset5_read(const std::string& text,
                                                                 std::string& error) {
    const std::string bom = "\xEF\xBB\xBF";
    // A text shorter than the mark fails here too; the mark alone passes and gives an empty list.
    if (text.compare(0, bom.size(), bom) != 0) {
        error = "no byte order mark";
        return std::nullopt;
    }
    std::vector<std::vector<std::string>> lines;
    size_t start = bom.size();
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            error = "a line without CRLF at byte " + std::to_string(start);
            return std::nullopt;
        }
        const std::string line = text.substr(start, end - start);
        // The search stopped at the first CRLF pair, so a CR or LF still inside is unpaired:
        // "a\r\r\n" leaves "a\r".
        if (line.find_first_of("\r\n") != std::string::npos) {
            error = "a lone CR or LF in line " + std::to_string(lines.size() + 1);
            return std::nullopt;
        }
        std::vector<std::string> fields;
        size_t field_start = 0;
        while (true) {
            const size_t tab = line.find('\t', field_start);
            // At the last field tab is npos, and substr cuts the huge count to the end of the
            // line. "a\t\tb" gives "a", "" and "b"; an empty line gives one empty field.
            fields.push_back(line.substr(field_start, tab - field_start));
            if (tab == std::string::npos) {
                break;
            }
            field_start = tab + 1;
        }
        lines.push_back(fields);
        start = end + 2;
    }
    return lines;
}

std::optional<std::vector<dvbv5_entry>> dvbv5_read(const std::string& text) {
    char path[] = "/tmp/satsi-dvbv5-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return std::nullopt;
    }
    // A failed or short write also ends in nullopt, so half a text is not parsed.
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    dvb_file* file = written ? dvb_read_file(path) : nullptr;
    unlink(path);
    if (file == nullptr) {
        return std::nullopt;
    }
    std::vector<dvbv5_entry> entries;
    for (dvb_entry* entry = file->first_entry; entry != nullptr; entry = entry->next) {
        dvbv5_entry read;
        read.channel = entry->channel != nullptr ? entry->channel : "";
        read.lnb = entry->lnb != nullptr ? entry->lnb : "";
        // The pointers lead into this round's read, so the table is rebuilt for each entry.
        const std::pair<unsigned, int64_t*> properties[] = {
            {DTV_DELIVERY_SYSTEM, &read.delivery_system},
            {DTV_FREQUENCY, &read.frequency},
            {DTV_STREAM_ID, &read.stream_id},
            {DTV_POLARIZATION, &read.polarization},
            {DTV_BANDWIDTH_HZ, &read.bandwidth_hz},
            {DTV_GUARD_INTERVAL, &read.guard_interval},
            {DTV_TRANSMISSION_MODE, &read.transmission_mode},
            {DTV_SYMBOL_RATE, &read.symbol_rate},
            {DTV_MODULATION, &read.modulation},
        };
        for (const auto& [command, field] : properties) {
            uint32_t value = 0;
            // Zero means the property was found; otherwise the field keeps its -1, which no
            // widened uint32_t can equal.
            if (dvb_retrieve_entry_prop(entry, command, &value) == 0) {
                *field = value;
            }
        }
        entries.push_back(read);
    }
    dvb_file_free(file);
    return entries;
}
