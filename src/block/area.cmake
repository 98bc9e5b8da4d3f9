ach_area(block DEPS base hook input)
