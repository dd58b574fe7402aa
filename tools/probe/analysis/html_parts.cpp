/*
 * Builds the small pieces of markup that the page's parts have in common. writeBadge brings the
 * others together: escape for the finding's words, num for the coordinates and findingAnchor for
 * the id.
 */
#include "analysis/html_parts.h"

#include <math.h>
#include <stdio.h>

// Goes byte by byte, so UTF-8 text passes through whole. Apostrophes are not replaced, so an
// attribute holding the result needs double quotes.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string num(double value) {
    char text[32];
    // Never "-0.0": a value that rounds to nothing has no sign.
    snprintf(text, sizeof text, "%.1f", fabs(value) < 0.05 ? 0.0 : value);
    return text;
}

std::string findingAnchor(int section, int n) {
    return "finding-" + std::to_string(section) + "-" + std::to_string(n);
}

std::vector<Badge> badgesOf(const std::vector<measures::Finding>& findings) {
    std::vector<Badge> badges;
    for (size_t i = 0; i < findings.size(); ++i) {
        // Points into findings, which must outlive the badges and not grow meanwhile.
        badges.push_back({static_cast<int>(i) + 1, &findings[i]});
    }
    return badges;
}

void writeBadge(const Badge& b, int section, double x, double y, std::ostream& out) {
    // The number's y is its baseline, so it sits 4.5 below the centre to look centred.
    out << "<g class=\"badge\" id=\"" << findingAnchor(section, b.number) << "\" data-kind=\""
        << escape(b.finding->kind) << "\" data-control=\"" << escape(b.finding->control)
        << "\"><title>" << escape(b.finding->message) << "</title><circle cx=\"" << num(x)
        << "\" cy=\"" << num(y) << "\" r=\"9\"/><text x=\"" << num(x) << "\" y=\"" << num(y + 4.5)
        << "\">" << b.number << "</text></g>\n";
}
