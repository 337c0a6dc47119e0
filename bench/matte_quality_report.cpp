/*
 * Turns scored results into markdown tables, with METRIC_COLUMNS setting the order, headings and
 * decimals of the metric columns everywhere. The first option row serves as the reference for CPU
 * time and harm. The backdrop report summarises each row once while printing the means, and keeps
 * the summaries for the worst-image table that follows. Images are matched by position, so each
 * per_image list must follow the order of image_names.
 */
#include "matte_quality_report.hpp"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "matte_quality_summary.hpp"

namespace vitrell::matte_quality {

namespace {

std::string format_number(std::optional<double> value, int decimals) {
    if (!value) return "–";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, *value);
    return text;
}

const MetricColumn& column_of(Metric metric) {
    // Dereferenced unchecked, which holds as long as METRIC_COLUMNS has an entry for each metric.
    return *std::ranges::find(METRIC_COLUMNS, metric, &MetricColumn::metric);
}

// `leading` are the text columns before the metrics, `trailing` those after them.
void print_header(std::ostream& out, std::initializer_list<std::string_view> leading,
                  std::initializer_list<std::string_view> trailing) {
    out << '|';
    for (std::string_view name : leading) out << ' ' << name << " |";
    for (const MetricColumn& column : METRIC_COLUMNS) out << ' ' << column.header << " |";
    for (std::string_view name : trailing) out << ' ' << name << " |";
    out << "\n|";
    // Markdown needs one separator per heading: leading text columns use the default alignment,
    // metrics and trailing columns align right.
    for (size_t i = 0; i < leading.size(); ++i) out << "---|";
    for (size_t i = 0; i < METRIC_COLUMNS.size() + trailing.size(); ++i) out << "--:|";
    out << '\n';
}

void print_metric_cells(std::ostream& out, const MetricValues& values) {
    for (const MetricColumn& column : METRIC_COLUMNS) {
        // Values are looked up by metric, not by column position, so reordering the columns cannot
        // mix them up.
        out << ' ' << format_number(values[size_t(column.metric)], column.decimals) << " |";
    }
}

// "count | +excess metric (image)" against the reference row; dashes for the reference itself.
void print_harm_cells(std::ostream& out, const OptionResults& reference, const OptionResults& row,
                      const std::vector<std::string>& image_names) {
    // Compares addresses, not contents, so callers must pass references into the same vector; a
    // copied reference row would be compared with itself.
    if (&row == &reference) {
        out << " – | – |";
        return;
    }
    const Harm harm = harm_against(reference.per_image, row.per_image);
    out << ' ' << harm.harmed_images << " |";
    // The metric and image are read only when there is an excess. An excess of 1.25 in alpha_sad
    // on image "cat" prints as "+1.25 SAD (k) (cat)".
    if (harm.largest_excess) {
        const MetricColumn& column = column_of(harm.largest_metric);
        out << " +" << format_number(harm.largest_excess, column.decimals) << ' ' << column.header << " ("
            << image_names[harm.largest_image] << ") |";
    } else {
        out << " – |";
    }
}

}  // namespace

void print_backdrop_tables(std::ostream& out, TruthPart part, const Backdrop& backdrop,
                           const std::vector<std::string>& image_names, const std::vector<OptionResults>& rows) {
    // Has to come before rows.front(), which is undefined on an empty vector.
    if (rows.empty()) return;
    out << "\n## " << part_name(part) << " · " << backdrop.name << ": " << backdrop.description << " ("
        << image_names.size() << " images)\n\nMeans over the images:\n\n";
    const OptionResults& reference = rows.front();
    // The joined heading is a temporary that lives until this call ends, so print_header may use
    // its views but must not keep them.
    print_header(out, {"options"}, {"CPU × " + std::string(reference.option_name), "harmed", "largest harm"});
    std::vector<MetricSummaries> summaries;
    for (const OptionResults& row : rows) {
        summaries.push_back(summarise(row.per_image));
        MetricValues means{};
        for (const MetricColumn& column : METRIC_COLUMNS) {
            means[size_t(column.metric)] = summaries.back()[size_t(column.metric)].mean;
        }
        out << "| " << row.option_name << " |";
        print_metric_cells(out, means);
        // A row that took 3 s against the reference's 2 s shows 1.50. A reference time of zero
        // gives a dash instead of a division by zero.
        out << ' ' << (reference.cpu_seconds > 0 ? format_number(row.cpu_seconds / reference.cpu_seconds, 2) : "–")
            << " |";
        print_harm_cells(out, reference, row, image_names);
        out << '\n';
    }
    out << "\nWorst image:\n\n";
    print_header(out, {"options"}, {});
    // Runs by index because summaries[r] was filled from rows[r] in the loop above.
    for (size_t r = 0; r < rows.size(); ++r) {
        out << "| " << rows[r].option_name << " |";
        for (const MetricColumn& column : METRIC_COLUMNS) {
            const MetricSummary& summary = summaries[r][size_t(column.metric)];
            out << ' ' << format_number(summary.worst, column.decimals);
            // No image is worst where every image is faultless.
            if (summary.worst && *summary.worst > 0) out << " (" << image_names[summary.worst_image] << ')';
            out << " |";
        }
        out << '\n';
    }
}

void print_per_image_table(std::ostream& out, const std::vector<std::string>& image_names,
                           const std::vector<OptionResults>& rows) {
    out << '\n';
    print_header(out, {"image", "options"}, {});
    for (size_t i = 0; i < image_names.size(); ++i) {
        // Options vary fastest, which puts all results for one image on neighbouring lines for
        // comparison.
        for (const OptionResults& row : rows) {
            out << "| " << image_names[i] << " | " << row.option_name << " |";
            print_metric_cells(out, row.per_image[i]);
            out << '\n';
        }
    }
}

}  // namespace vitrell::matte_quality
