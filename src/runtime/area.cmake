ach_area(runtime DEPS base progress hook)
