/*
 * Builds a one-page PDF in memory, drawing each frame as a stroked rectangle with its label in
 * 9-point Helvetica near the frame's top-left corner. The content stream is assembled first so its
 * byte length can go into the stream dictionary. Six numbered objects are then appended while
 * their byte offsets are recorded for the cross-reference table that the trailer points to.
 */
#include "Host/detail/PdfWriter.hpp"

#include <cstdio>

namespace vhost {

namespace {

// A PDF literal string: parentheses and backslashes escaped, anything outside printable ASCII
// as a three-digit octal escape, so no byte can end the string or the stream early.
std::string Literal(const std::string& text) {
    // For example "a(b" becomes "(a\(b)" and the byte 0xE9 becomes "\351".
    std::string out = "(";
    for (const unsigned char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7e) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + ")";
}

std::string Number(double value) {
    char text[32];
    // Two decimals for every coordinate: 3 becomes "3.00".
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

std::string WritePdf(double pageWidth, double pageHeight, const std::vector<PdfFrame>& frames,
                     const std::string& title) {
    std::string content = "0.5 w\n";
    for (const PdfFrame& frame : frames) {
        content += Number(frame.x) + " " + Number(frame.y) + " " + Number(frame.width) + " " +
                   Number(frame.height) + " re S\n";
        // The label starts 4 units right of the frame's left edge and 12 below its top, since PDF
        // y grows upward: x 10, y 20, height 50 gives "14.00 58.00 Td".
        content += "BT /F1 9 Tf " + Number(frame.x + 4.0) + " " +
                   Number(frame.y + frame.height - 12.0) + " Td " + Literal(frame.label) +
                   " Tj ET\n";
    }

    // Object numbers are vector positions plus one; the references 2 0 R through 6 0 R, /Root and
    // /Info depend on this order.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(pageWidth) + " " +
            Number(pageHeight) + "] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Title " + Literal(title) + " /Producer (vessik stand-in host) >>",
    };

    // The second line carries bytes above 127, the usual PDF marker that the file holds binary
    // data.
    std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The table covers objects 0 to 6, so it holds 7 entries; entry 0 is the required free-list
    // head.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[24];
        // Each entry is exactly 20 bytes, ten offset digits included, as the cross-reference
        // format requires.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R /Info 6 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace vhost
