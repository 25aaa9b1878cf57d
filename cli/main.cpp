// varnelo-cli: the interleaving core for scripts and batches.
#include "cli/Platform.h"
#include "cli/PrintableText.h"
#include "cli/Run.h"
#include "cli/SeedArgument.h"
#include "version/Version.h"

#include <CLI/CLI.hpp>

#include <map>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    namespace platform = varnelo::cli::platform;
    platform::PrepareProcess();
    const std::vector<std::string> arguments = platform::Arguments(argc, argv);
    std::vector<const char *> pointers;
    for (const std::string &argument : arguments)
        pointers.push_back(argument.c_str());

    using varnelo::TSuffixKind;
    const std::map<std::string, TSuffixKind> kinds = {{"digit", TSuffixKind::skDigit},
                                                      {"lower", TSuffixKind::skLowerLetter},
                                                      {"upper", TSuffixKind::skUpperLetter},
                                                      {"mixed", TSuffixKind::skDigitOrLetter}};
    using varnelo::TTextUnit;
    const std::map<std::string, TTextUnit> units = {{"grapheme", TTextUnit::tuGrapheme},
                                                    {"code-point", TTextUnit::tuCodePoint}};

    CLI::App app("Follows every character of a UTF-8 text with a random filler, or takes the "
                 "fillers out again.",
                 "varnelo-cli");
    // Options start with a dash everywhere, so that /tmp/… stays a path on Windows too.
    app.allow_windows_style_options(false);
    varnelo::cli::RunOptions options;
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
                   "Write to FILE, replacing it only when everything succeeded");
    app.add_option("files", options.inputs, "Input files, read in order; - is standard input");
    app.set_version_flag("--version", "varnelo-cli " + std::string(varnelo::kVersion));

    try {
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::Success &success) {
        return app.exit(success);
    } catch (const CLI::ParseError &failure) {
        platform::WriteToStandardError(
            "varnelo-cli: " + varnelo::cli::PrintableText(failure.what()) +
            " (see varnelo-cli --help)\n");
        return varnelo::cli::kBadInput;
    }

    options.process.direction =
        restore ? varnelo::cli::Direction::Restore : varnelo::cli::Direction::Generate;
    options.process.keepLines = keepLines;
    options.process.unit = units.at(unitName);
    if (!kindName.empty())
        options.process.kind = kinds.at(kindName);
    if (app.count("--seed") > 0) {
        options.seed = varnelo::cli::ParseSeed(seedText);
        if (!options.seed) {
            platform::WriteToStandardError(
                "varnelo-cli: --seed: \"" + varnelo::cli::PrintableText(seedText) +
                "\" is not a decimal number from 0 to 18446744073709551615 (see varnelo-cli "
                "--help)\n");
            return varnelo::cli::kBadInput;
        }
    }
    return varnelo::cli::Run(options);
}
