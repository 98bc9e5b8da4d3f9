ach_area(progress DEPS base)
