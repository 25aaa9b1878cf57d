#include "cli/CommandLine.h"

#include "cli/PrintableText.h"
#include "interleave/SeedText.h"
#include "version/Version.h"

#include <CLI/CLI.hpp>

#include <map>
#include <sstream>

namespace varnelo::cli {
namespace {

ParsedCommandLine Mistake(const std::string &what)
{
    ParsedCommandLine parsed;
    parsed.status = kBadInput;
    parsed.error = "varnelo-cli: " + PrintableText(what) + " (see varnelo-cli --help)\n";
    return parsed;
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

    CLI::App app("Follows every character of a UTF-8 text with a random filler, or takes the "
                 "fillers out again.",
                 "varnelo-cli");
    // Options start with a dash everywhere, so that /tmp/… stays a path on Windows too.
    app.allow_windows_style_options(false);
    RunOptions options;
    std::string kindName;
    std::string seedText;
    bool keepLines = false;
    bool restore = false;
    app.add_option("-k,--kind", kindName,
                   "Filler kind: digit (default), lower, upper or mixed (digits and lowercase)")
        ->check(CLI::IsMember(kinds));
    std::string unitName = "grapheme";
    app.add_option("--unit", unitName,
                   "What one filler follows: grapheme (default; a character as a reader sees "
                   "it, such as an emoji with its skin tone or a letter with its accents) or "
                   "code-point; --restore needs the unit the text was made with")
        ->check(CLI::IsMember(units));
    app.add_flag("--keep-lines", keepLines,
                 "Interleave (or restore) each line on its own and keep its line break");
    app.add_option("--seed", seedText,
                   "Seed the fillers for reproducible output: a decimal number from 0 to "
                   "18446744073709551615");
    app.add_flag("--restore", restore, "Take the fillers out of an interleaved text");
    app.add_option("-o,--output", options.output,
                   "Write to FILE, replacing it only when everything succeeded (the file a "
                   "symbolic link leads to; a device or pipe is written to directly); - is "
                   "standard output");
    app.add_option("files", options.inputs, "Input files, read in order; - is standard input");
    app.set_version_flag("--version", "varnelo-cli " + std::string(kVersion));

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
        return Mistake(failure.what());
    }

    if (app.count("--output") > 0 && options.output.empty())
        return Mistake("-o: an empty name names no file; - is standard output");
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
            return Mistake("--seed: \"" + seedText +
                           "\" is not a decimal number from 0 to 18446744073709551615");
    }
    ParsedCommandLine parsed;
    parsed.options = std::move(options);
    return parsed;
}

} // namespace varnelo::cli
