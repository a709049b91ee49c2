// The command line of satsi-channels read in-process: every option, the defaults, and the
// usage errors with their messages.
#include "channels/channels_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// What one run of the parser leaves behind: the command line it returned and the text it wrote to
// each of the two streams it was given.
struct parsed {
    channels_command_line line;
    std::string out;
    std::string err;
};

// The text written to a memory stream, which is closed.
std::string drain(FILE* stream, char*& buffer) {
    // A memory stream sets its buffer pointer when flushed or closed, so the close has to come
    // before the read. That is also why buffer is a reference: a copy taken at the call could
    // still be null or point to a block that has since moved.
    std::fclose(stream);
    std::string text = buffer != nullptr ? buffer : "";
    // The buffer of open_memstream belongs to the caller once the stream is closed; the text was
    // copied out above.
    std::free(buffer);
    return text;
}

// Runs the parser as main would, with memory streams in place of standard output and standard
// error. The arguments come by value because the program's name is put before them and argv points
// into them. That name has a folder, while the messages expected below start with plain
// satsi-channels. Many calls share one process, so no parse may depend on where an earlier one
// stopped.
parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "./build/satsi-channels");
    std::vector<char*> argv;
    for (std::string& arg : args) {
        // These pointers lead into the strings of args, which must not grow or be reassigned from
        // here on; the program's name was therefore inserted first.
        argv.push_back(arg.data());
    }
    // As in main, a null pointer follows the last argument and isn't counted: the parser gets
    // args.size(), not argv.size().
    argv.push_back(nullptr);
    char* out_buffer = nullptr;
    char* err_buffer = nullptr;
    size_t out_size = 0;
    size_t err_size = 0;
    FILE* out = open_memstream(&out_buffer, &out_size);
    FILE* err = open_memstream(&err_buffer, &err_size);
    parsed result;
    result.line = channels_options_parse(static_cast<int>(args.size()), argv.data(), out, err);
    result.out = drain(out, out_buffer);
    result.err = drain(err, err_buffer);
    return result;
}

} // namespace

// A lone dash is an operand like any other file name and keeps its place among the files. A
// successful parse writes nothing to either stream.
TEST(channels_options, defaults_with_files_in_order_and_dash_for_standard_input) {
    const parsed p = parse({"a.ts", "-", "b.ts"});
    ASSERT_TRUE(p.line.run) << p.err;
    const channels_options& o = p.line.options;
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.ts", "-", "b.ts"}));
    EXPECT_STREQ(o.format->name, "text");
    EXPECT_EQ(o.style, channel_style::recpt1);
    EXPECT_FALSE(o.per_service);
    EXPECT_FALSE(o.all_networks);
    EXPECT_FALSE(o.halfwidth);
    EXPECT_EQ(o.symbols, arib_symbols::unicode);
    EXPECT_EQ(o.types, service_type_set_broadcast());
    // Neither --max-bytes nor --timeout accepts 0, so a 0 here can't be confused with a value the
    // user typed.
    EXPECT_EQ(o.max_bytes, 0u);
    EXPECT_EQ(o.timeout_ms, 0);
    EXPECT_FALSE(o.quiet);
    EXPECT_EQ(o.progress, progress_choice::automatic);
    EXPECT_EQ(p.out + p.err, "");
}

// Options are recognised after the first file as well, until the double dash: the -f behind it is
// a file name and not a format option that lacks its value.
TEST(channels_options, every_option_in_long_and_short_forms_and_after_the_files) {
    const parsed p =
        parse({"a.ts", "--format=json", "--all-networks", "--halfwidth", "--symbols=brackets",
               "--types=data,0x01", "--max-bytes=64M", "--timeout=2.5", "-q",
               "--channel-style=recisdb", "--per-service", "--", "-f"});
    ASSERT_TRUE(p.line.run) << p.err;
    const channels_options& o = p.line.options;
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.ts", "-f"}));
    EXPECT_STREQ(o.format->name, "json");
    EXPECT_EQ(o.style, channel_style::recisdb);
    EXPECT_TRUE(o.per_service);
    EXPECT_TRUE(o.all_networks);
    EXPECT_TRUE(o.halfwidth);
    EXPECT_EQ(o.symbols, arib_symbols::brackets);
    // The word data brings in a group of types, 0xC0 and 0xA3 among them, and the number adds 0x01
    // alone. Radio's 0x02 was not named and stays out.
    EXPECT_TRUE(o.types.test(0x01) && o.types.test(0xC0) && o.types.test(0xA3));
    EXPECT_FALSE(o.types.test(0x02));
    EXPECT_EQ(o.max_bytes, uint64_t{64} << 20);
    // Fractions of a second are kept by storing milliseconds: 2.5 becomes 2500.
    EXPECT_EQ(o.timeout_ms, 2500);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.progress, progress_choice::off); // quiet turns the automatic line off

    // The option holds a pointer to the table's own entry, so addresses are compared. This needs
    // output_formats() to give the same table at each call; a table rebuilt per call would fail
    // here.
    for (const output_format& format : output_formats()) {
        const parsed f = parse({"-f", format.name, "x.ts"});
        ASSERT_TRUE(f.line.run) << format.name;
        EXPECT_EQ(f.line.options.format, &format);
    }
    // A short option takes its value without a space, and an alias leads to the entry it belongs
    // to, whose name is then mirakurun.
    EXPECT_STREQ(parse({"-fchannels", "x.ts"}).line.options.format->name, "mirakurun");
    // When an option is repeated, the last value wins, whether it is given as a separate word or
    // after an equals sign.
    EXPECT_EQ(
        parse({"--channel-style", "recpt1", "--channel-style=recisdb", "x"}).line.options.style,
        channel_style::recisdb);
    // An explicit --progress holds even after -q, which by itself turns the automatic choice off.
    EXPECT_EQ(parse({"-q", "--progress", "x"}).line.options.progress, progress_choice::on);
    EXPECT_EQ(parse({"--progress", "--no-progress", "x"}).line.options.progress,
              progress_choice::off);
}

TEST(channels_options, help_and_version_go_to_standard_output_and_end_with_status_0) {
    for (const char* option : {"-h", "--help"}) {
        const parsed p = parse({option});
        EXPECT_FALSE(p.line.run);
        EXPECT_EQ(p.line.status, 0);
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this tests that the text begins with the usage line.
        EXPECT_EQ(p.out.rfind("Usage: satsi-channels [OPTION]... FILE...\n", 0), 0u) << p.out;
        EXPECT_EQ(p.err, "");
        // Every format of the table, with its description, on a line of its own.
        for (const output_format& format : output_formats()) {
            // The two spaces before the name and the one after it keep a format's name from
            // matching inside a longer word.
            const size_t at = p.out.find(std::string("  ") + format.name + " ");
            ASSERT_NE(at, std::string::npos) << format.name;
            // Cut at the end of the line, so that a description or alias printed on another
            // format's line doesn't count.
            const std::string line = p.out.substr(at, p.out.find('\n', at) - at);
            EXPECT_NE(line.find(format.description), std::string::npos) << line;
            if (format.alias != nullptr) {
                EXPECT_NE(line.find(std::string("(also ") + format.alias + ")"), std::string::npos)
                    << line;
            }
        }
    }
    // The version is printed even though a file was given, and run stays false so that the file
    // isn't read.
    const parsed v = parse({"--version", "x.ts"});
    EXPECT_FALSE(v.line.run);
    EXPECT_EQ(v.out, "satsi-channels " SATSI_VERSION "\n");
}

TEST(channels_options, formats_have_names_and_file_names_of_their_own) {
    // A folder of every listing (satsi-scan's) holds one file per format: no two may share a
    // file name, and no name or alias may find another format.
    std::set<std::string> names;
    // Kept apart from names: a file name may equal some format's name, but not another file name.
    // Names and aliases share one set because both are looked up by the same function.
    std::set<std::string> file_names;
    for (const output_format& format : output_formats()) {
        // The second member of insert's result is false when the string was already there, which
        // shows up a duplicate.
        EXPECT_TRUE(names.insert(format.name).second) << format.name;
        EXPECT_TRUE(file_names.insert(format.file_name).second) << format.file_name;
        EXPECT_EQ(output_format_find(format.name), &format);
        if (format.alias != nullptr) {
            EXPECT_TRUE(names.insert(format.alias).second) << format.alias;
            EXPECT_EQ(output_format_find(format.alias), &format);
        }
        EXPECT_NE(format.print, nullptr);
        EXPECT_NE(*format.description, '\0');
    }
    EXPECT_STREQ(output_formats()[0].name, "text"); // the default
    EXPECT_EQ(output_format_find("yaml"), nullptr);
    // An empty name finds nothing, just as an unknown one does, instead of falling back to the
    // default format.
    EXPECT_EQ(output_format_find(""), nullptr);
}

// Ties both documents to the table: a format added there fails here until each document names it.
// The manual page needs a subsection heading with the exact name and alias, while the README needs
// the name in backquotes.
TEST(channels_options, manual_page_and_readme_describe_every_format_of_the_table) {
    std::ifstream man_file(SATSI_CHANNELS_MAN_PAGE);
    std::ifstream readme_file(SATSI_README);
    const std::string man{std::istreambuf_iterator<char>(man_file), {}};
    const std::string readme{std::istreambuf_iterator<char>(readme_file), {}};
    // A file that can't be opened reads as empty text, so this stops the test before every format
    // is reported as undescribed.
    ASSERT_FALSE(man.empty());
    ASSERT_FALSE(readme.empty());
    for (const output_format& format : output_formats()) {
        std::string heading = std::string("\n.SS ") + format.name;
        if (format.alias != nullptr) {
            heading += std::string(" (also ") + format.alias + ")";
        }
        EXPECT_NE(man.find(heading + "\n"), std::string::npos) << heading;
        EXPECT_NE(readme.find(std::string("`") + format.name + "`"), std::string::npos)
            << format.name;
    }
}

TEST(channels_options, usage_errors_name_the_program_and_the_fault_and_end_with_status_1) {
    struct case_t {
        std::vector<std::string> args;
        // Null where the wording isn't checked, just the program's name at the start.
        const char* message;
    };
    // The values sit at the edges of what is accepted. 17179869184G is 2^34 times 2^30, or 2^64,
    // one more than 64 bits hold, and is refused instead of wrapping round to 0. The suffix k must
    // be a capital, and a timeout may have neither an exponent nor the word nan. A value with an
    // apostrophe is put in double quotes, as with it's.
    const case_t cases[] = {
        {{}, "no FILE given"},
        {{"-q"}, "no FILE given"},
        {{"--format=xml", "a"},
         "invalid value 'xml' for --format (text, json, tsv, mirakurun, mirakc, edcb or dvbv5)"},
        {{"-f", "JSON", "a"},
         "invalid value 'JSON' for --format (text, json, tsv, mirakurun, mirakc, edcb or dvbv5)"},
        {{"--channel-style=recpt2", "a"},
         "invalid value 'recpt2' for --channel-style (recpt1 or recisdb)"},
        {{"--per-service=1", "a"}, "option '--per-service' doesn't allow an argument"},
        {{"--symbols=ascii", "a"}, "invalid value 'ascii' for --symbols (unicode or brackets)"},
        {{"--types=tv,0x100", "a"},
         "invalid value 'tv,0x100' for --types (service_type numbers or television, radio, "
         "data, all)"},
        {{"--types=", "a"},
         "invalid value '' for --types (service_type numbers or television, radio, data, all)"},
        {{"--max-bytes=0", "a"}, "invalid value '0' for --max-bytes (a byte count above 0)"},
        {{"--max-bytes=-5", "a"}, "invalid value '-5' for --max-bytes (a byte count above 0)"},
        {{"--max-bytes=5k", "a"}, "invalid value '5k' for --max-bytes (a byte count above 0)"},
        {{"--max-bytes=17179869184G", "a"},
         "invalid value '17179869184G' for --max-bytes (a byte count above 0)"},
        {{"--timeout=0", "a"},
         "invalid value '0' for --timeout (seconds above 0 and below 31536000, a year)"},
        {{"--timeout=1e3", "a"},
         "invalid value '1e3' for --timeout (seconds above 0 and below 31536000, a year)"},
        {{"--timeout=nan", "a"},
         "invalid value 'nan' for --timeout (seconds above 0 and below 31536000, a year)"},
        {{"--timeout=31536000", "a"},
         "invalid value '31536000' for --timeout (seconds above 0 and below 31536000, a year)"},
        {{"--timeout", "a"}, nullptr}, // takes "a" as its value: then no FILE
        {{"a", "--timeout"}, "option '--timeout' requires an argument"},
        {{"a", "-f"}, "option requires an argument -- 'f'"},
        {{"--colour", "a"}, "unrecognized option '--colour'"},
        // A prefix of several options, which getopt_long refuses as it refuses an unknown one.
        {{"--f=json", "a"},
         "option '--f=json' is ambiguous; possibilities: '--format' '--free-only'"},
        {{"--p", "a"}, "option '--p' is ambiguous; possibilities: '--per-service' '--progress'"},
        {{"-x", "a"}, "invalid option -- 'x'"},
        {{"--quiet=yes", "a"}, "option '--quiet' doesn't allow an argument"},
        {{"--all-networks=1", "a"}, "option '--all-networks' doesn't allow an argument"},
        {{"--all-networks", "-xq", "a"}, "invalid option -- 'x'"},
        // What the user typed is quoted as file names are: a control character neither splits
        // the line nor reaches the terminal.
        {{"--network=4\n5", "a"},
         "invalid value '4'$'\\n''5' for --network (a network_id from 0 to 65535)"},
        {{"--format=it's", "a"},
         "invalid value \"it's\" for --format (text, json, tsv, "
         "mirakurun, mirakc, edcb or dvbv5)"},
        {{"--x\x1B[2J", "a"}, "unrecognized option '--x'$'\\033''[2J'"},
        {{"-\x1B", "a"}, "invalid option -- ''$'\\033'"},
    };
    for (const case_t& c : cases) {
        const parsed p = parse(c.args);
        // Names the failing case by its first argument; the case without arguments has none to
        // show, and c.args[0] would be out of range.
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        EXPECT_FALSE(p.line.run);
        EXPECT_EQ(p.line.status, 1);
        EXPECT_EQ(p.out, "");
        if (c.message != nullptr) {
            // The whole of standard error is compared, so a second message or a missing hint to
            // --help fails as well.
            EXPECT_EQ(p.err, std::string("satsi-channels: ") + c.message +
                                 "\nTry 'satsi-channels --help' for more information.\n");
        } else {
            EXPECT_EQ(p.err.rfind("satsi-channels: ", 0), 0u) << p.err;
        }
    }
}

// K, M and G are powers of 1024, so 3K is 3072, and the entire string has to be a number with at
// most one such letter: a trailing space or KB gives no value.
TEST(byte_count_and_timeout, read_suffixes_and_round_up_to_milliseconds) {
    EXPECT_EQ(byte_count_parse("188"), 188u);
    EXPECT_EQ(byte_count_parse("3K"), 3072u);
    EXPECT_EQ(byte_count_parse("2G"), uint64_t{2} << 30);
    EXPECT_EQ(byte_count_parse(""), std::nullopt);
    EXPECT_EQ(byte_count_parse("12 "), std::nullopt);
    EXPECT_EQ(byte_count_parse("1KB"), std::nullopt);

    // A tenth of a millisecond rounds up to 1. Rounding down would give 0, the value the options
    // hold when no timeout was asked for.
    EXPECT_EQ(timeout_parse("0.0001"), 1);
    EXPECT_EQ(timeout_parse("30"), 30000);
    EXPECT_EQ(timeout_parse("-1"), std::nullopt);
    EXPECT_EQ(timeout_parse("5s"), std::nullopt);
    EXPECT_EQ(timeout_parse("31536000"), std::nullopt);
}

TEST(service_types, words_and_the_sets_a_list_names) {
    EXPECT_EQ(service_type_words(0x01), "television");
    EXPECT_EQ(service_type_words(0x02), "radio");
    EXPECT_EQ(service_type_words(0xA1), "temporary video");
    EXPECT_EQ(service_type_words(0xC0), "data");
    // A type without words of its own is shown by its number in two hexadecimal digits.
    EXPECT_EQ(service_type_words(0x7B), "type 0x7B");

    const service_type_set broadcast = service_type_set_broadcast();
    for (uint32_t type : {0x01u, 0x02u, 0xA1u, 0xA2u, 0xA5u, 0xA6u, 0xADu}) {
        EXPECT_TRUE(broadcast.test(type)) << type;
    }
    // With the seven types found above, a count of seven proves that the set holds no others.
    EXPECT_EQ(broadcast.count(), 7u);

    const std::optional<service_type_set> listed = service_type_set_parse("radio,192,0xa4");
    ASSERT_TRUE(listed);
    // 192 is 0xC0 in decimal and 0xa4 is read in either case, which makes two; the word radio
    // brings the other three.
    EXPECT_EQ(listed->count(), 5u);
    EXPECT_TRUE(listed->test(0xC0) && listed->test(0xA4) && listed->test(0x02));
    const std::optional<service_type_set> all = service_type_set_parse("all");
    ASSERT_TRUE(all);
    // One for each value of an 8-bit service_type, which is also why 256 is refused below.
    EXPECT_EQ(all->count(), 256u);
    // One bad item refuses the whole list: an empty item, a prefix without digits, a number out of
    // range, a word in the wrong case or a stray space.
    for (const char* bad : {"", ",", "radio,", "0x", "256", "Television", "1 "}) {
        EXPECT_EQ(service_type_set_parse(bad), std::nullopt) << bad;
    }
}

// Repeating --network adds to the list in the order given, with 0x0010 read as 16, whereas
// repeating --output replaces the earlier name.
TEST(channels_options, filters_and_the_output_file) {
    const parsed p = parse({"--free-only", "--network=7", "-o", "ch.yml", "--network=0x0010",
                            "--allow-incomplete", "a.ts", "--output=channels.yml"});
    ASSERT_TRUE(p.line.run) << p.err;
    const channels_options& o = p.line.options;
    EXPECT_TRUE(o.free_only);
    EXPECT_EQ(o.network_ids, (std::vector<int32_t>{7, 16}));
    EXPECT_EQ(o.output, "channels.yml"); // the last one given
    EXPECT_TRUE(o.allow_incomplete);
    // The types hold a default set even when none were asked for, so a separate flag records that
    // --types was given. The channel filter depends on it: without the flag, the text format lists
    // services of every type.
    EXPECT_FALSE(o.types_given);
    EXPECT_TRUE(parse({"--types=all", "a.ts"}).line.options.types_given);
    const channels_options defaults = parse({"a.ts"}).line.options;
    EXPECT_FALSE(defaults.free_only || defaults.allow_incomplete || defaults.types_given);
    EXPECT_TRUE(defaults.network_ids.empty());
    EXPECT_EQ(defaults.output, "");

    // Both ends of the 16-bit range are allowed, and the hexadecimal prefix and digits may be in
    // either case.
    for (const char* value : {"0", "65535", "0xFFFF", "0X7fe1"}) {
        EXPECT_TRUE(parse({std::string("--network=") + value, "a"}).line.run) << value;
    }
    // A sign or a leading space is refused although strtol would accept it, and so are a bare
    // prefix, trailing letters and an empty value.
    for (const char* value : {"65536", "0x10000", "-1", "+7", "0x", "7a", " 7", ""}) {
        const parsed bad = parse({std::string("--network=") + value, "a"});
        EXPECT_FALSE(bad.line.run) << value;
        EXPECT_EQ(bad.err, "satsi-channels: invalid value '" + std::string(value) +
                               "' for --network (a network_id from 0 to 65535)\n"
                               "Try 'satsi-channels --help' for more information.\n");
    }
    // With no argument left after it, -o can't take a value. The message for a short option names
    // the letter without its dash.
    EXPECT_EQ(parse({"a", "-o"}).err, "satsi-channels: option requires an argument -- 'o'\n"
                                      "Try 'satsi-channels --help' for more information.\n");
}
