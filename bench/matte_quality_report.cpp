#include "matte_quality_report.hpp"

#include <cstdio>
#include <initializer_list>

namespace vitrell::matte_quality {

namespace {

std::string format_number(std::optional<double> value, int decimals) {
    if (!value) return "–";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, *value);
    return text;
}

// The mean over the images where the metric exists.
std::optional<double> average(const std::vector<MetricValues>& per_image, Metric metric) {
    double sum = 0;
    size_t count = 0;
    for (const MetricValues& values : per_image) {
        if (const auto& value = values[size_t(metric)]) {
            sum += *value;
            ++count;
        }
    }
    if (count == 0) return std::nullopt;
    return sum / static_cast<double>(count);
}

// `leading` are the text columns before the metrics.
void print_header(std::ostream& out, std::initializer_list<std::string_view> leading, bool with_cpu) {
    out << '|';
    for (std::string_view name : leading) out << ' ' << name << " |";
    for (const MetricColumn& column : METRIC_COLUMNS) out << ' ' << column.header << " |";
    if (with_cpu) out << " CPU × hard |";
    out << "\n|";
    for (size_t i = 0; i < leading.size(); ++i) out << "---|";
    for (size_t i = 0; i < METRIC_COLUMNS.size() + (with_cpu ? 1 : 0); ++i) out << "--:|";
    out << '\n';
}

void print_metric_cells(std::ostream& out, const MetricValues& values) {
    for (const MetricColumn& column : METRIC_COLUMNS) {
        out << ' ' << format_number(values[size_t(column.metric)], column.decimals) << " |";
    }
}

}  // namespace

void print_backdrop_table(std::ostream& out, const Backdrop& backdrop, size_t image_count,
                          const std::vector<OptionResults>& rows) {
    out << "\n## " << backdrop.name << ": " << backdrop.description << " (" << image_count << " images)\n\n";
    print_header(out, {"options"}, true);
    const double reference_cpu = rows.empty() ? 0 : rows.front().cpu_seconds;
    for (const OptionResults& row : rows) {
        MetricValues means{};
        for (const MetricColumn& column : METRIC_COLUMNS) means[size_t(column.metric)] = average(row.per_image, column.metric);
        out << "| " << row.option_name << " |";
        print_metric_cells(out, means);
        out << ' ' << (reference_cpu > 0 ? format_number(row.cpu_seconds / reference_cpu, 2) : "–") << " |\n";
    }
}

void print_per_image_table(std::ostream& out, const std::vector<std::string>& image_names,
                           const std::vector<OptionResults>& rows) {
    out << '\n';
    print_header(out, {"image", "options"}, false);
    for (size_t i = 0; i < image_names.size(); ++i) {
        for (const OptionResults& row : rows) {
            out << "| " << image_names[i] << " | " << row.option_name << " |";
            print_metric_cells(out, row.per_image[i]);
            out << '\n';
        }
    }
}

}  // namespace vitrell::matte_quality
