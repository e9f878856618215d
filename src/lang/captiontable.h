#pragma once

#include <array>
#include <string_view>

// One caption written by the language commands: the window and the control it goes to
// (design names), and its text in each language, UTF-8.
struct CaptionRow {
    std::string_view window;
    std::string_view control;
    std::string_view english;
    std::string_view russian;
};

// Rows in the order the commands write them: Form1, then Form2, Form3 and Form4, so
// that the dialogs a command creates come into being in that order.
extern const std::array<CaptionRow, 37> kCaptionTable;
