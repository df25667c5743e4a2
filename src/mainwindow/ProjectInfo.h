#pragma once
// Where the project lives on the web; shown in the main window's caption
// and reused by the start notice.
inline constexpr const char* ProjectWebAddress = "https://quorvane.example/";
