ach_area(lang DEPS base)
