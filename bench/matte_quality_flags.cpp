/*
 * Counts how flagged results split into bad and good, then prints the counts as rates. Each add
 * raises one of two totals and the counts of the signs shown; print divides by those totals, so it
 * covers just the results added before it.
 */
#include "matte_quality_flags.hpp"

#include <cstdio>
#include <string>

namespace vitrell::matte_quality {

namespace {

// "12.5" of a share out of `of`, or a dash for none.
std::string percent_of(size_t count, size_t of) {
    // A sign that never fired has no rate, which is not the same as 0.0.
    if (of == 0) return "–";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", 100.0 * static_cast<double>(count) / static_cast<double>(of));
    return text;
}

}  // namespace

bool is_bad(const MetricValues& values) {
    for (const Metric metric : {Metric::translucent_share, Metric::left_over_share}) {
        // An absent share counts as 0, and exactly 3.0 is still good. Eaten pixels need no check
        // of their own because translucent_share includes them.
        if (values[size_t(metric)].value_or(0.0) > BAD_ABOVE) return true;
    }
    return false;
}

void FlagTally::add(const std::vector<batch::ResultSign>& signs, bool bad) {
    ++(bad ? bad_ : good_);
    for (const batch::ResultSign sign : signs) {
        Counts& counts = per_sign_[size_t(sign)];
        ++(bad ? counts.flagged_bad : counts.flagged_good);
    }
    // Counted once per result: one with two signs adds to two sign rows but only once here, so
    // this row is not their sum.
    if (!signs.empty()) ++(bad ? any_.flagged_bad : any_.flagged_good);
}

void FlagTally::print(std::ostream& out, TruthPart part) const {
    out << "\n## " << part_name(part) << ": signs that a result needs a look\n\n"
        << bad_ + good_ << " results over every backdrop and option set, " << bad_
        << " bad (translucent or left-over share above " << BAD_ABOVE
        << " %). Right: share of the flagged results that are bad. Caught: share of the bad results flagged. Mistaken: share of the good results flagged.\n\n"
        << "| sign | flagged bad | flagged good | right % | caught % | mistaken % |\n|---|--:|--:|--:|--:|--:|\n";
    // With 6 bad and 2 good flagged out of 10 bad and 40 good results, the row reads 75.0, 60.0
    // and 5.0.
    const auto row = [&](std::string_view name, const Counts& counts) {
        out << "| " << name << " | " << counts.flagged_bad << " | " << counts.flagged_good << " | "
            << percent_of(counts.flagged_bad, counts.flagged_bad + counts.flagged_good) << " | "
            << percent_of(counts.flagged_bad, bad_) << " | " << percent_of(counts.flagged_good, good_) << " |\n";
    };
    for (const batch::ResultSign sign : batch::ALL_RESULT_SIGNS) {
        row(batch::sign_name(sign), per_sign_[size_t(sign)]);
    }
    row("any sign", any_);
}

}  // namespace vitrell::matte_quality
