ach_area(input DEPS base WIN_LIBS hid setupapi)
