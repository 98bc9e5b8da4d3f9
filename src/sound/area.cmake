ach_area(sound DEPS base WIN_LIBS winmm)
