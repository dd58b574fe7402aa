// What the page's parts share: text made safe for HTML, numbers as drawn,
// and the findings' badges, each one number in the list and on the picture
// where it shows, linked by an anchor and titled with its finding.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "measures/findings.h"

std::string escape(const std::string& text);
std::string num(double value);  // one decimal, as coordinates are written

// The id of finding n (from 1) of device section s: the badge's anchor.
std::string findingAnchor(int section, int n);

// A finding to draw: its number and where it belongs.
struct Badge {
    int number;
    const measures::Finding* finding;
};

// The findings of a device numbered from 1, in their order.
std::vector<Badge> badgesOf(const std::vector<measures::Finding>& findings);

// A numbered badge centred at x, y, the finding as its title; the list's
// line links here.
void writeBadge(const Badge& b, int section, double x, double y, std::ostream& out);
