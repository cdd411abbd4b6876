#pragma once

#include <string>
#include <vector>

namespace vhost {

// A framed, labelled rectangle on a PDF page, in points from the page's bottom left corner.
struct PdfFrame {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    std::string label;  // UTF-8; bytes outside printable ASCII are written as octal escapes
};

// A one-page PDF 1.4 file of the page size (points) holding the frames, each stroked with its
// label in Helvetica inside its top left corner; title goes to the document information.
std::string WritePdf(double pageWidth, double pageHeight, const std::vector<PdfFrame>& frames,
                     const std::string& title);

// Millimetres to PDF points.
constexpr double PointsPerMillimetre = 72.0 / 25.4;

}  // namespace vhost
