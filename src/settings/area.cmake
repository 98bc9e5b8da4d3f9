ach_area(settings DEPS base input progress lang)
