#pragma once

// The page of the pictures, in millimetres: A4 width for both, and A4
// height for the pages of the PDF.

namespace page {
inline constexpr double Width = 210;
inline constexpr double A4Height = 297;
} // namespace page
