#include "cli/CommandLine.h"

#include "cli/PrintableText.h"
#include "cli/Translation.h"
#include "interleave/SeedText.h"
#include "interleave/Utf8.h"
#include "version/Version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>

namespace varnelo::cli {
namespace {

ParsedCommandLine Mistake(const std::string &what)
{
    ParsedCommandLine parsed;
    parsed.status = kBadInput;
    parsed.error =
        "varnelo-cli: " + Fill(Tr("%1 (see varnelo-cli --help)"), {PrintableText(what)}) + "\n";
    return parsed;
}

// A choice among names, checked as the option is read: the message names the
// value and the choices in the user's language, and the help lists them.
// The columns text takes on a terminal: two for the wide characters of East
// Asian scripts (Chinese among them), one for any other.
std::size_t Columns(std::string_view text)
{
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.data() + at);
        const char32_t code = DecodeUtf8(bytes);
        at += std::max(1u, Utf8SequenceLength(bytes[0]));
        const bool wide =
            (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
            (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
            (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
            (code >= 0xFFE0 && code <= 0xFFE6) || code >= 0x20000;
        columns += wide ? 2 : 1;
    }
    return columns;
}

// CLI11's help, with the descriptions lined up by columns rather than bytes,
// so that they stay lined up behind Chinese words.
class ColumnFormatter : public CLI::Formatter {
public:
    std::string make_option(const CLI::Option *option, bool isPositional) const override
    {
        std::string line = "  " + make_option_name(option, isPositional) + make_option_opts(option);
        const std::string description = make_option_desc(option);
        const std::size_t width = get_column_width();
        const std::size_t used = Columns(line);
        if (used < width)
            line.append(width - used, ' ');
        else if (!description.empty())
            line += "\n" + std::string(width, ' ');
        for (const char c : description) {
            line += c;
            if (c == '\n')
                line.append(width, ' ');
        }
        return line + "\n";
    }
};

template <typename Value>
CLI::Validator OneOf(const std::map<std::string, Value> &names, const char *problem)
{
    std::string listed;
    for (const auto &[name, value] : names)
        listed += (listed.empty() ? "" : ",") + name;
    return CLI::Validator(
        [names, problem](std::string &value) {
            return names.contains(value) ? std::string() : Fill(problem, {value});
        },
        "{" + listed + "}");
}

// The option a parser's message is about: "--seed: ..." names it first, a
// value that a switch cannot take is "Could not convert: --restore = ...".
const CLI::Option *OptionNamed(const CLI::App &app, std::string_view message)
{
    for (const CLI::Option *option : app.get_options()) {
        const std::string name = option->get_name();
        if (message.starts_with(name + ": ") ||
            message.find(": " + name + " = ") != std::string_view::npos)
            return option;
    }
    return nullptr;
}

// What the parser found wrong, in the user's language where the kind of
// mistake is known; in the parser's own English words otherwise.
std::string Explain(const CLI::App &app, const CLI::ParseError &failure)
{
    const std::string what = failure.what();
    const CLI::Option *option = OptionNamed(app, what);
    if (dynamic_cast<const CLI::ExtrasError *>(&failure) && !app.remaining().empty())
        return Fill(Tr("%1: no such option"), {app.remaining().front()});
    if (dynamic_cast<const CLI::ArgumentMismatch *>(&failure) && option)
        return Fill(option->count() > 1 ? Tr("%1: given more than once") : Tr("%1: needs a value"),
                    {option->get_name()});
    if (dynamic_cast<const CLI::ConversionError *>(&failure) && option)
        return Fill(Tr("%1: a switch takes no value"), {option->get_name()});
    return what; // a ValidationError's is the option's name and OneOf's words
}

} // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string> &arguments)
{
    std::vector<const char *> pointers;
    for (const std::string &argument : arguments)
        pointers.push_back(argument.c_str());

    const std::map<std::string, TSuffixKind> kinds = {{"digit", TSuffixKind::skDigit},
                                                      {"lower", TSuffixKind::skLowerLetter},
                                                      {"upper", TSuffixKind::skUpperLetter},
                                                      {"mixed", TSuffixKind::skDigitOrLetter}};
    const std::map<std::string, TTextUnit> units = {{"grapheme", TTextUnit::tuGrapheme},
                                                    {"code-point", TTextUnit::tuCodePoint}};

    CLI::App app(Tr("Follows every character of a UTF-8 text with a random filler, or takes "
                    "the fillers out again."),
                 "varnelo-cli");
    // Options start with a dash everywhere, so that /tmp/… stays a path on Windows too.
    app.allow_windows_style_options(false);
    // The parser's own words in the help, in the user's language.
    const auto formatter = std::make_shared<ColumnFormatter>();
    app.formatter(formatter);
    // TRANSLATORS: --help's first line, "Usage: varnelo-cli [OPTIONS] [files...]".
    formatter->label("Usage", Tr("Usage"));
    // TRANSLATORS: stands for the options in "Usage: varnelo-cli [OPTIONS] [files...]".
    formatter->label("OPTIONS", Tr("OPTIONS"));
    // TRANSLATORS: --help's heading over the input files.
    formatter->label("Positionals", Tr("Positionals"));
    // TRANSLATORS: --help's heading over the options.
    app.option_defaults()->group(Tr("Options"));
    app.set_help_flag("-h,--help", Tr("Print this help message and exit"));
    // TRANSLATORS: in --help, what an option takes, as in "--seed TEXT".
    const std::string text = Tr("TEXT");
    RunOptions options;
    std::string kindName;
    std::string seedText;
    bool keepLines = false;
    bool restore = false;
    app.add_option("-k,--kind", kindName,
                   Tr("Filler kind: digit (default), lower, upper or mixed (digits and lowercase)"))
        ->type_name(text)
        ->check(OneOf(kinds, Tr("\"%1\" is not a filler kind")));
    std::string unitName = "grapheme";
    app.add_option("--unit", unitName,
                   Tr("What one filler follows: grapheme (default; a character as a reader sees "
                      "it, such as an emoji with its skin tone or a letter with its accents) or "
                      "code-point; --restore needs the unit the text was made with"))
        ->type_name(text)
        ->check(OneOf(units, Tr("\"%1\" is not a unit")));
    app.add_flag("--keep-lines", keepLines,
                 Tr("Interleave (or restore) each line on its own and keep its line break"));
    app.add_option("--seed", seedText,
                   Tr("Seed the fillers for reproducible output: a decimal number from 0 to "
                      "18446744073709551615"))
        ->type_name(text);
    app.add_flag("--restore", restore, Tr("Take the fillers out of an interleaved text"));
    app.add_option("-o,--output", options.output,
                   Tr("Write to FILE, replacing it only when everything succeeded (the file a "
                      "symbolic link leads to; a device or pipe is written to directly); - is "
                      "standard output"))
        ->type_name(text);
    app.add_option("files", options.inputs, Tr("Input files, read in order; - is standard input"))
        ->type_name(text);
    app.set_version_flag("--version", "varnelo-cli " + std::string(kVersion),
                         Tr("Display program version information and exit"));

    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::Success &success) {
        ParsedCommandLine parsed;
        std::ostringstream output, error;
        parsed.status = app.exit(success, output, error);
        parsed.output = output.str();
        parsed.error = error.str();
        return parsed;
    } catch (const CLI::ParseError &failure) {
        return Mistake(Explain(app, failure));
    }

    if (app.count("--output") > 0 && options.output.empty())
        return Mistake(Tr("-o: an empty name names no file; - is standard output"));
    if (options.output == "-")
        options.output.clear();
    options.process.direction = restore ? Direction::Restore : Direction::Generate;
    options.process.keepLines = keepLines;
    options.process.unit = units.at(unitName);
    if (!kindName.empty())
        options.process.kind = kinds.at(kindName);
    if (app.count("--seed") > 0) {
        options.seed = ParseSeed(seedText);
        if (!options.seed)
            return Mistake(
                Fill(Tr("--seed: \"%1\" is not a decimal number from 0 to 18446744073709551615"),
                     {seedText}));
    }
    ParsedCommandLine parsed;
    parsed.options = std::move(options);
    return parsed;
}

} // namespace varnelo::cli
