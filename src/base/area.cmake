ach_area(base)
