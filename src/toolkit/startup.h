#pragma once

// Once per process, after QApplication exists: the resources and the button style in
// which designed button colours show.
void InitToolkit();
