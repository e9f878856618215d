#pragma once

// Once per process, after QApplication exists: the resources, the button style in which
// designed button colours show, and the font the designs were laid out for.
void InitToolkit();
