ach_area(input DEPS base)
