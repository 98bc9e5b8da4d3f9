ach_area(win DEPS base WIN_LIBS user32 gdi32)
