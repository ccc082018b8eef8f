#pragma once

// The page of the pictures, in millimetres: A4 width for both, and A4
// height for the pages of the PDF.

namespace page {
inline constexpr double Width = 210;
inline constexpr double A4Height = 297;
inline constexpr double A4Margin = 20;

// The page that the pictures' systems are set on, across: A4 for every
// file; the web page sets a narrower one for the picture that it shows on
// a phone's screen.
struct PictureWidth {
  double width = Width;
  double margin = A4Margin;
};
inline PictureWidth Pictures;
} // namespace page
