ach_area(hook DEPS base progress)
