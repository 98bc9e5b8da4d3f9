ach_area(saves DEPS base)
