ach_area(list DEPS base lang pack progress settings input)
